#pragma once

#include "scriptedmessages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Every test starts in a fresh home folder (BIKE_HOME) with an isolated registry (XDG_CONFIG_HOME
// inside it) and the scripted message service installed.
class BikeTest : public ::testing::Test {
protected:
    BikeTest();
    ~BikeTest() override;

    // A path inside the test's home folder.
    QString homePath(const QString &name = {}) const;
    // Writes a file into the home folder (bytes as given) and returns its path.
    QString writeHomeFile(const QString &name, const QByteArray &contents) const;

    ScriptedMessages messages;

private:
    QTemporaryDir m_home;
};
