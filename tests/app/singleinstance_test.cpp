#include "singleinstance.h"

#include <QFile>
#include <QSysInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SingleInstance, ASecondStartEndsAndBringsTheRunningOneToTheFront)
{
    QTemporaryDir folder;
    SingleInstance running(QStringLiteral("bike"), folder.path());
    ASSERT_TRUE(running.acquire());
    QSignalSpy activations(&running, &SingleInstance::activationRequested);

    SingleInstance second(QStringLiteral("bike"), folder.path());
    EXPECT_FALSE(second.acquire());
    EXPECT_FALSE(second.failed());
    EXPECT_TRUE(activations.wait(3000));
    EXPECT_EQ(activations.count(), 1);
}

TEST(SingleInstance, AMarkerLeftByAnEndedInstanceIsTakenOver)
{
    QTemporaryDir folder;
    // The marker of a process that has ended: its number no longer names a running process.
    QProcess ended;
    ended.start(QStringLiteral("sleep"), {QStringLiteral("0.05")});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 pid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());

    SingleInstance instance(QStringLiteral("bike"), folder.path());
    QFile marker(instance.markerPath());
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write(QByteArray::number(pid) + "\nbike\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    marker.close();

    EXPECT_TRUE(instance.acquire());

    // And the instance that took it over is the running one from now on.
    SingleInstance second(QStringLiteral("bike"), folder.path());
    EXPECT_FALSE(second.acquire());
}
