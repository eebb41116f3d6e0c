// Linked into every test program: a skipped test leaves its reason in a file named after it, in the folder that
// CHILL_SKIP_RECORDS names (in the build tree), and ctest lists those after the run, since its own summary shows
// only "Skipped".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class SkipRecorder : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { reason_.clear(); }
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (!result.skipped()) return;
        if (!reason_.empty()) reason_ += "; ";
        reason_ += result.message();
    }
    void OnTestEnd(const ::testing::TestInfo& test) override {
        if (!test.result()->Skipped()) return;
        const std::filesystem::path folder = CHILL_SKIP_RECORDS;
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        const std::string name = std::string(test.test_suite_name()) + "." + test.name();
        std::string reason = reason_.empty() ? std::string("no reason given") : reason_;
        for (char& c : reason) {
            if (c == '\n') c = ' ';
        }
        // Written aside and renamed into place, so that a record is whole when it is there.
        const std::filesystem::path record = folder / name;
        {
            std::ofstream out(record.string() + ".tmp");
            out << name << ": " << reason << '\n';
        }
        std::filesystem::rename(record.string() + ".tmp", record, ignored);
    }

    std::string reason_;
};

const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkipRecorder);
    return true;
}();

}  // namespace
