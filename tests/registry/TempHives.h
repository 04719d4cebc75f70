#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A fixture giving each test its own folder with both hives in it, through
// the variables the store reads at every open. Variables it changes are
// restored afterwards.
class TempHives : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zvhive-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        setEnv("ZVPDF_USER_HIVE", userHive().string());
        setEnv("ZVPDF_MACHINE_HIVE", machineHive().string());
    }

    void TearDown() override {
        // Tests make folders read-only; make them removable again.
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
            if (it->is_directory(ignored)) chmod(it->path().c_str(), 0700);
        chmod(root_.c_str(), 0700);
        std::filesystem::remove_all(root_, ignored);
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    // Sets an environment variable (unsets it for nullopt) until the test ends.
    void setEnv(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path userHive() const { return root_ / "user" / "zarvena" / "user.db"; }
    std::filesystem::path machineHive() const { return root_ / "machine" / "machine.db"; }

    static std::vector<char> fileBytes(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path root_;
    std::map<std::string, std::optional<std::string>> saved_;
};
