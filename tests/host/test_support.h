// Small helpers shared by the host layer's tests: a scratch directory, whole
// file reads and a trace file per test.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ras1.h"

namespace testsupport {

// A fresh directory below TMPDIR, removed with its contents afterwards.
class ScratchDir {
public:
    ScratchDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kx3host-test.XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) ADD_FAILURE() << "mkdtemp failed for " << pattern;
        path_ = name.data();
    }
    ~ScratchDir() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
        if (error) ADD_FAILURE() << "cannot remove " << path_ << ": " << error.message();
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Sends the trace of one test to its own file at the given levels and puts
// the default back afterwards.
class TraceCapture {
public:
    explicit TraceCapture(const char* levels = "error") : file_(dir_.File("trace.log")) {
        ras1::SetFile(file_.c_str(), 64 * 1024 * 1024);
        EXPECT_TRUE(ras1::Configure(levels));
    }
    ~TraceCapture() {
        ras1::Configure("error");
        ras1::SetFile(nullptr, 0);
    }
    std::string Text() const { return ReadFile(file_); }
    const std::string& file() const { return file_; }

private:
    ScratchDir dir_;
    std::string file_;
};

}  // namespace testsupport
