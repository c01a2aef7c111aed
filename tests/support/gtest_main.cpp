#include <QGuiApplication>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// `--kavri_sources=a.cpp,b.cpp` (paths from the checkout's root): a folder's test program
// holds the tests of several CTest tests, and each runs only those defined in its own
// sources. Returns false when none is.
bool selectBySource(const QStringList &sources)
{
    std::string filter;
    const ::testing::UnitTest &all = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < all.total_test_suite_count(); ++s) {
        const ::testing::TestSuite &suite = *all.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo &test = *suite.GetTestInfo(t);
            // The compiler may have been handed the file by an absolute or a relative path.
            const QString file = QString::fromUtf8(test.file()).replace(u'\\', u'/');
            for (const QString &src : sources) {
                if (file == src || file.endsWith(u'/' + src)) {
                    filter += std::string(filter.empty() ? "" : ":") + suite.name() + "." + test.name();
                    break;
                }
            }
        }
    }
    if (filter.empty())
        return false;
    // A --gtest_filter given by hand wins.
    if (std::string(GTEST_FLAG_GET(filter)) == "*")
        GTEST_FLAG_SET(filter, filter);
    return true;
}

} // namespace

// Tests run with an application object so that timers, the network and QSignalSpy work.
int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QStringList sources;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        static const char kFlag[] = "--kavri_sources=";
        if (std::strncmp(argv[i], kFlag, sizeof kFlag - 1) == 0)
            sources = QString::fromUtf8(argv[i] + sizeof kFlag - 1).split(u',', Qt::SkipEmptyParts);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!sources.isEmpty() && !selectBySource(sources)) {
        std::fprintf(stderr, "no test is defined in %s\n", qPrintable(sources.join(u',')));
        return 1;
    }
    return RUN_ALL_TESTS();
}
