#include "platform/HelpViewer.h"

#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

namespace lumora::platform {
namespace {

TEST(Help, EveryContextNumberOpensAPageWithItsAnchor)
{
    for (int context = 1; context <= 6; ++context) {
        SCOPED_TRACE(context);
        const QUrl url(HelpViewer::contextUrl(context));
        EXPECT_EQ(url.fragment(), QStringLiteral("ctx%1").arg(context));
        QFile page(QLatin1Char(':') + url.path());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        EXPECT_TRUE(page.readAll().contains(QStringLiteral("name=\"ctx%1\"").arg(context).toUtf8()));
    }
    EXPECT_EQ(HelpViewer::contextUrl(99), QStringLiteral("qrc:/help/index.html"));
}

TEST(Help, ContentsAndSearch)
{
    HelpViewer viewer;
    viewer.showContents();
    EXPECT_EQ(viewer.currentUrl(), QStringLiteral("qrc:/help/index.html"));
    const QStringList found = viewer.searchTopics(QStringLiteral("demo mode"));
    EXPECT_TRUE(found.contains(QStringLiteral("Choosing the COM port")));
    EXPECT_FALSE(found.contains(QStringLiteral("The offset scale")));
    EXPECT_EQ(viewer.searchTopics(QString()).size(), 10);
    viewer.showHelpOnHelp();
    EXPECT_EQ(viewer.currentUrl(), QStringLiteral("qrc:/help/usinghelp.html"));
    viewer.close();
}

}  // namespace
}  // namespace lumora::platform
