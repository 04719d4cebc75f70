#pragma once

#include <string>

namespace zv::wizard {

enum class Mode { Sign, Verify };

// The pages in the order of the navigation table.
enum class PageId {
    Welcome = 1,
    SignOrVerify = 2,
    Folders = 3,
    Certificate = 4,
    Format = 5,
    Appearance = 6,
    Reason = 7,
    Requirements = 8,
    Progress = 9,
    Finish = 10,
};

// The sheet's buttons a page enables, as bits.
enum Buttons : unsigned {
    NoButtons = 0,
    BackButton = 1u << 0,
    NextButton = 1u << 1,
    FinishButton = 1u << 2,
};

// A message box the logic asks the window side to show.
struct Message {
    enum class Icon { Warning, Error, Question };
    Icon icon = Icon::Error;
    std::u16string text;

    bool operator==(const Message&) const = default;
};

}  // namespace zv::wizard
