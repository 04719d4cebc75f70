// The console program's progress report and the host detection.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>

#include "BatchTestSupport.h"
#include "batch/ConsoleObserver.h"
#include "batch/HostDetection.h"

using namespace batchtest;

namespace {

TEST(ConsoleObserver, ReportsTotalDocumentsAndOutcomes) {
    std::ostringstream out;
    zv::batch::ConsoleObserver observer(out);
    observer.OnStart(2);
    observer.SetLogPath(u"/tmp/x.log");
    observer.OnDocument(u"a.pdf", 1);
    EXPECT_TRUE(observer.OnResult(0));
    observer.OnDocument(u"б.pdf", 2);
    EXPECT_TRUE(observer.OnResult(0x80004005));
    // Each document line starts after a blank line. A zero result prints OK and a nonzero one
    // prints Failed, and OnResult returns true both times.
    EXPECT_EQ(out.str(), "\nTotal documents: 2\n\nDocument: 1 a.pdf ...  OK\n\nDocument: 2 б.pdf ...  Failed\n");
    EXPECT_EQ(observer.logPath(), u"/tmp/x.log");
}

// Which of the three files exist, and whether detection should then report an installed host.
struct Layout {
    const char* name;
    bool core, host, plugin;
    bool installed;
};

class HostDetection : public ::testing::TestWithParam<Layout> {};

// ZVPDF_INSTALL_DIR points detection at the scratch folder. It needs the core and host libraries
// at the top and the plugin in plug_ins; missing any one of them gives false.
TEST_P(HostDetection, NeedsTheHostLibraryAndThePluginBesideTheCore) {
    Scratch scratch;
    const Layout& l = GetParam();
    fs::create_directories(scratch / "plug_ins");
    if (l.core) writeFile(scratch / "libzvpdfcore.so", "");
    if (l.host) writeFile(scratch / "libzvpdfhost.so", "");
    if (l.plugin) writeFile(scratch / "plug_ins" / "ZarvenaPDF.so", "");
    const char* old = std::getenv("ZVPDF_INSTALL_DIR");
    // The old value is copied before setenv, which may make the getenv pointer invalid.
    const std::string saved = old ? old : "";
    ::setenv("ZVPDF_INSTALL_DIR", scratch.path().c_str(), 1);
    EXPECT_EQ(zv::batch::IsHostInstalled(), l.installed);
    if (old)
        ::setenv("ZVPDF_INSTALL_DIR", saved.c_str(), 1);
    else
        ::unsetenv("ZVPDF_INSTALL_DIR");
}

INSTANTIATE_TEST_SUITE_P(Layouts, HostDetection,
                         ::testing::Values(Layout{"Complete", true, true, true, true},
                                           Layout{"NoPlugin", true, true, false, false},
                                           Layout{"NoHost", true, false, true, false},
                                           Layout{"NoCore", false, true, true, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(HostDetectionRecord, WithoutRecordNothingIsInstalled) {
    // The test's machine hive has no installation record.
    const char* old = std::getenv("ZVPDF_INSTALL_DIR");
    // With the variable set, the test would not check the record case at all, so it stops here
    // instead.
    ASSERT_EQ(old, nullptr) << "run through ctest";
    EXPECT_FALSE(zv::batch::IsHostInstalled());
}

}  // namespace
