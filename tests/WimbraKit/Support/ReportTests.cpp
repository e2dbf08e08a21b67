/*
 * Exercises the log and the crash reports on real files in temporary folders. Log lines are
 * written, flushed and read back around rotation, failed renames and short writes. Reports are
 * saved from payloads handed over directly, and from a real crash whose record stays on disk until
 * a later start has turned it into a report.
 */
#include "Base/Json.h"
#include "Platform/Linux/Files/CrashRecorder.h"
#include "WimbraKit/Support/DiagnosticReports.h"
#include "WimbraKit/Support/FileLog.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <csignal>

namespace WimbraKit {
namespace {

using Testing::readText;

// Fixed, so line can spell out the exact stamp that the log puts before a message.
constexpr Base::Date morning{9h + 8min + 5s};

std::string line(std::string_view message) {
    return "1970-01-01T09:08:05.000Z " + std::string(message) + "\n";
}

TEST(FileLog, RotatesOnlyPastTheLimitAndKeepsOneGeneration) {
    const Testing::TemporaryFolder folder;
    // Two lines fill the limit exactly without rotating. So c moves a and b away, and e moves c
    // and d, which replace them.
    FileLog log(folder / "new/host.log", 2 * line("a").size());
    for (const auto message : {"a", "b", "c", "d", "e"}) {
        log.write(message, morning);
    }
    log.flush();
    EXPECT_EQ(readText(folder / "new/host.1.log"), line("c") + line("d"));
    EXPECT_EQ(readText(folder / "new/host.log"), line("e"));

    // A line longer than the limit is kept whole, alone in its file.
    const std::string longer(3 * line("a").size(), 'x');
    log.write(longer, morning);
    log.flush();
    EXPECT_EQ(readText(folder / "new/host.log"), line(longer));
    log.write("f", morning);
    log.flush();
    EXPECT_EQ(readText(folder / "new/host.1.log"), line(longer));
    EXPECT_EQ(readText(folder / "new/host.log"), line("f"));
}

TEST(FileLog, AFailedRotationLosesNothing) {
    const Testing::TemporaryFolder folder;
    // A folder with something in it stands where the old log should go, so the rename fails.
    Testing::writeText(folder / "host.1.log/obstacle", "");
    {
        // The block ends the log's life before the file is read; its destructor must have written
        // both lines by then.
        FileLog log(folder / "host.log", line("a").size());
        log.write("a", morning);
        log.write("b", morning);
    }
    EXPECT_EQ(readText(folder / "host.log"), line("a") + line("b"));
}

TEST(FileLog, NoLineIsLeftHalfWrittenNorRunsOnFromOneThatWas) {
    const Testing::TemporaryFolder folder;
    FileLog log(folder / "host.log", 1000);
    log.write("a", morning);
    log.flush();

    // A file size limit cuts writes short as a full disk does.
    rlimit former{};
    ::getrlimit(RLIMIT_FSIZE, &former);
    // Passing the limit raises SIGXFSZ, which would end the process by default. Ignored, it leaves
    // the write to come back short or with an error.
    const auto formerHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = former;
    // Room for the first line and half of the second. Only the soft limit changes, so the process
    // may raise it again afterwards.
    tight.rlim_cur = line("a").size() + line("bbbbbbbb").size() / 2;
    ::setrlimit(RLIMIT_FSIZE, &tight);
    log.write("bbbbbbbb", morning);
    log.flush();
    ::setrlimit(RLIMIT_FSIZE, &former);
    std::signal(SIGXFSZ, formerHandler);

    log.write("c", morning);
    log.flush();
    EXPECT_EQ(readText(folder / "host.log"), line("a") + line("c"));

    // Nor does one that another run left cut short spoil the next.
    Testing::writeText(folder / "host.log", line("a") + "1970-01-01T09:0");
    log.write("d", morning);
    log.flush();
    // The foreign half line stays but is closed with a line break, so d begins on a line of its
    // own.
    EXPECT_EQ(readText(folder / "host.log"), line("a") + "1970-01-01T09:0\n" + line("d"));
}

TEST(DiagnosticReports, SavesEachPayloadOnceAndKeepsTheNewest) {
    const Testing::TemporaryFolder folder;
    // Keeps two reports. The last two payloads differ only in key order, and JSON is stored with
    // sorted keys, so they become one file. That leaves three reports, and the oldest goes.
    const DiagnosticReports reports(folder / "Diagnostics", 2);
    Testing::writeText(folder / "Diagnostics/diagnostic-0.txt", "not a report");
    reports.didReceive({Base::toBytes("old"), morning - 1h});
    reports.didReceive({Base::toBytes("abc"), morning});
    reports.didReceive({Base::toBytes(R"({"b":1,"a":2})"), morning + 1s});
    reports.didReceive({Base::toBytes(R"({"a":2,"b":1})"), morning + 1s});

    const std::vector<Base::Path> files = reports.reports();
    ASSERT_EQ(files.size(), 2U);
    EXPECT_EQ(readText(files[0]), "{\n  \"a\": 2,\n  \"b\": 1\n}");
    // The name joins the time with the first eight digits of the content's SHA-256. Text that is
    // not JSON is saved as it came.
    EXPECT_EQ(files[1].filename(), "diagnostic-19700101-090805-ba7816bf.json");
    EXPECT_EQ(readText(files[1]), "abc");
    EXPECT_EQ(readText(folder / "Diagnostics/diagnostic-0.txt"), "not a report");
}

TEST(DiagnosticReports, ARealCrashLeavesAReportAtTheNextStart) {
    const Testing::TemporaryFolder home;
    Platform::CrashRecorder recorder(home.folders());
    const auto crash = [&] {
        recorder.install("1.2.3");
        *static_cast<volatile char*>(::mmap(nullptr, 1, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) = 1;
    };
    // The crash happens in a child process, so the test lives on and finds the record under the
    // shared home folder.
    EXPECT_EXIT(crash(), testing::KilledBySignal(SIGSEGV), "");

    // A start that cannot save the report leaves the record for the next one.
    Testing::writeText(home / "file", "");
    // A plain file stands where a parent folder is needed, so saving must fail.
    DiagnosticReports(home / "file/Diagnostics", 20).start(recorder);

    const DiagnosticReports reports(DiagnosticReports::defaultDirectory(home.folders()), 20);
    reports.start(recorder);
    ASSERT_EQ(reports.reports().size(), 1U);
    const Base::Json report = Base::Json::parse(readText(reports.reports()[0]));
    EXPECT_EQ(report["appVersion"], "1.2.3");
    EXPECT_EQ(report["crash"]["signal"], SIGSEGV);
    EXPECT_GT(report["crash"]["callStack"].size(), 2U);

    std::filesystem::remove(reports.reports()[0]);
    // With the report deleted, a record still lying there would produce it again.
    reports.start(recorder);
    EXPECT_TRUE(reports.reports().empty());
}

} // namespace
} // namespace WimbraKit
