#include "events/gui/TransferProgress.h"
#include "support/TestApp.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace lumora {
namespace {

QStringList texts(const QWidget& w)
{
    QStringList out;
    for (const QLabel* l : w.findChildren<QLabel*>())
        out << l->text();
    return out;
}

TEST(TransferProgress, TheDownloadDialogCountsAndItsButtonStops)
{
    testing::testApp();
    int stops = 0;
    TransferProgress download(TransferProgress::Kind::Download, nullptr, [&] { ++stops; });
    EXPECT_EQ(download.objectName(), QStringLiteral("DOWNLOAD"));
    EXPECT_TRUE(download.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(download.isModal());
    EXPECT_TRUE(texts(download).contains(QStringLiteral("Downloading Events")));
    EXPECT_TRUE(texts(download).contains(QStringLiteral("Doing event: ")));
    EXPECT_EQ(download.findChild<QLabel*>(QStringLiteral("300"))->text(), QStringLiteral("1"));
    download.setText(QStringLiteral("NOW"));
    EXPECT_EQ(download.text(), QStringLiteral("NOW"));
    ASSERT_NE(download.stopButton(), nullptr);
    EXPECT_EQ(download.stopButton()->text(), QStringLiteral("Stop Download"));
    download.show();
    QTest::mouseClick(download.stopButton(), Qt::LeftButton);
    EXPECT_EQ(stops, 1);
}

TEST(TransferProgress, TheUploadDialogHasNoButton)
{
    testing::testApp();
    TransferProgress upload(TransferProgress::Kind::Upload, nullptr);
    EXPECT_EQ(upload.objectName(), QStringLiteral("UPLOAD"));
    EXPECT_TRUE(texts(upload).contains(QStringLiteral("Uploading Events")));
    EXPECT_EQ(upload.stopButton(), nullptr);
    EXPECT_TRUE(upload.findChildren<QPushButton*>().isEmpty());
}

}  // namespace
}  // namespace lumora
