#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zv::host {
class Host;
}

namespace zv::viewer {

// The language of the product's texts, as the plug-in keeps it in the
// user's settings ("Language": "RU" or "EN"; Russian when unset).
enum class ViewerLanguage { Russian, English };
ViewerLanguage storedLanguage();

// While a plug-in waits for its worker, the host's rounds of events run
// Qt's too (user input excepted), so the windows keep painting. The host
// of a ViewerHost has it from the start; a task that changes the host's
// idle work puts this back when it ends.
void pumpQtEvents(host::Host& host);

// One entry the plug-ins put into the host's About menu.
struct AboutEntry {
    std::string name;   // the item's name, to run it
    std::string title;  // UTF-8
};

// The PDF host the viewer signs and validates through: the host library
// with the plug-ins of its plug-in folder, as the console tools load them.
// It gives the plug-ins the viewer's window as the owner of their dialogs;
// in protected mode it presents itself as a sandboxed reader, so the
// plug-in works through its broker. A host that cannot start, or starts
// without a signature handler, leaves the viewer a plain viewer: problem()
// says why.
class ViewerHost {
public:
    struct Options {
        std::uintptr_t window = 0;  // the X11 window id of the main window
        bool protectedMode = false;
    };
    explicit ViewerHost(Options options);
    ~ViewerHost();
    ViewerHost(const ViewerHost&) = delete;
    ViewerHost& operator=(const ViewerHost&) = delete;

    // Null when the host could not start.
    host::Host* host() { return host_.get(); }
    // A signature handler is loaded: signing and validating work.
    bool ready() const;
    const std::string& problem() const { return problem_; }
    bool protectedMode() const { return options_.protectedMode; }

    std::vector<AboutEntry> aboutEntries();
    // Runs the About item named so; false when there is none.
    bool runAbout(const std::string& name);

private:
    Options options_;
    std::unique_ptr<host::Host> host_;
    std::string problem_;
};

}  // namespace zv::viewer
