#pragma once

#include <QString>
#include <QStringList>

// Makes the home folder ready before the data module opens it, in three steps:
//  1. Earlier set-ups kept the shop's data in the program's folder. Unless BIKE_HOME names the home,
//     such data move to the home once, and a message says where they now live; when the home already
//     holds data, nothing moves and the message says so. When the move fails, this run keeps using the
//     old folder.
//  2. A home without the shop's database is new: the preparation tool beside the program fills it (the
//     postal dictionary, the sample data, the shop's empty database), as the set-up does.
//  3. The shipped settings files missing from the home are copied into it.
// Each step reports its own failure and the start carries on.
struct HomeStart {
    QString oldHome;            // where earlier set-ups kept the data
    QString prepareTool;        // the preparation tool
    QStringList prepareOptions; // options given to the tool before the home folder

    // The program's folder as the old home, and bike-prepare beside the program.
    static HomeStart standard();
    void run() const;
};
