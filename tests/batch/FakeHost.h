#pragma once

// A HostDocument test double: it records every call in one journal and
// answers as the test tells it, per file name. A ZVSign answered true
// appends a marker to the opened file, as a host that signed and saved it.
//
// The engine signs temporary copies (".zvpdf-<pid>-<n>.partial"); the test
// documents end in "%%EOF\n" and their own name, so the double knows a copy
// by what follows and journals it under the name it will get
// ("Open <folder>/a.pdf").
// openedPaths keeps the paths actually opened. After SignInto a ZVSign
// answered true writes the opened file and the marker into that file
// instead, as the host's separate signed copy.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/BatchError.h"
#include "batch/HostDocument.h"
#include "batch/TemporaryOutput.h"

namespace batchtest {

inline constexpr const char* kSignedMarker = "\n%signed\n";

struct Behaviour {
    std::deque<zv::batch::ScriptResult> results;  // one per call; empty: true
    bool openFails = false;
    bool noScript = false;
    bool missingFunction = false;
    std::uint32_t callError = 0;   // raised by Call
    bool callThrowsOther = false;  // an exception of the host's own
    std::string report;            // VerificationReport() after a call
};

class FakeHost {
public:
    std::map<std::string, Behaviour> byName;  // by bare file name
    std::uint32_t creationError = 0;
    std::vector<std::string> journal;
    std::vector<std::filesystem::path> openedPaths;
    std::vector<std::filesystem::path> signedInto;  // the files of SignInto
    // Called at each Call, before the answer (a test's signal, a stop).
    std::function<void(const std::string& name)> onCall;
    std::vector<std::vector<zv::batch::ScriptArgument>> arguments;  // of each Call
    int created = 0;

    zv::batch::HostDocumentFactory factory() {
        return [this]() -> std::unique_ptr<zv::batch::HostDocument> {
            if (creationError != 0) throw zv::batch::BatchError(creationError);
            ++created;
            journal.push_back("create");
            return std::make_unique<Document>(*this);
        };
    }

    // The journal entries of one kind ("Call ZVSign", ...), counted.
    int count(const std::string& entry) const {
        int n = 0;
        for (const auto& e : journal) n += e == entry;
        return n;
    }

private:
    class Document : public zv::batch::HostDocument {
    public:
        explicit Document(FakeHost& host) : host_(host) {}
        ~Document() override { host_.journal.push_back("destroy"); }

        void Open(const std::filesystem::path& path) override {
            path_ = path;
            signInto_.clear();
            name_ = documentName(path);
            host_.journal.push_back("Open " + (path.parent_path() / name_).string());
            host_.openedPaths.push_back(path);
            if (behaviour().openFails) throw zv::batch::BatchError(110);
        }
        void GetScript() override {
            host_.journal.push_back("GetScript");
            if (behaviour().noScript) throw zv::batch::BatchError(4312);
        }
        zv::batch::ScriptResult Call(const std::string& name,
                                     const std::vector<zv::batch::ScriptArgument>& args) override {
            host_.journal.push_back("Call " + name);
            host_.arguments.push_back(args);
            if (host_.onCall) host_.onCall(name_);
            Behaviour& b = behaviour();
            if (b.missingFunction) throw zv::batch::MissingScriptFunction(name);
            if (b.callError != 0) throw zv::batch::BatchError(b.callError);
            if (b.callThrowsOther) throw std::runtime_error("the host's own exception");
            zv::batch::ScriptResult result = zv::batch::ScriptResult::of(true);
            if (!b.results.empty()) {
                result = b.results.front();
                b.results.pop_front();
            }
            if (name == "ZVSign" && result.kind == zv::batch::ScriptResult::Kind::True) {
                if (signInto_.empty()) {
                    std::ofstream(path_, std::ios::binary | std::ios::app) << kSignedMarker;
                } else {
                    std::ifstream in(path_, std::ios::binary);
                    std::ofstream(signInto_, std::ios::binary | std::ios::trunc) << in.rdbuf() << kSignedMarker;
                }
            }
            return result;
        }
        void SignInto(const std::filesystem::path& file) override {
            host_.journal.push_back("SignInto");
            host_.signedInto.push_back(file);
            signInto_ = file;
        }
        void ReleaseScript() override { host_.journal.push_back("ReleaseScript"); }
        void Close() override {
            host_.journal.push_back("Close");
            signInto_.clear();
        }
        std::string VerificationReport() const override { return host_.byName[name_].report; }

    private:
        static std::string documentName(const std::filesystem::path& path) {
            const std::string bare = path.filename().string();
            if (!zv::batch::temporaryOwner(bare)) return bare;
            std::ifstream in(path, std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            const std::size_t end = text.find("%%EOF\n");
            return end == std::string::npos ? bare : text.substr(end + 6);
        }

        Behaviour& behaviour() { return host_.byName[name_]; }

        FakeHost& host_;
        std::filesystem::path path_;
        std::filesystem::path signInto_;
        std::string name_;
    };
};

}  // namespace batchtest
