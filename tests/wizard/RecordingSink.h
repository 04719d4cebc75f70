#pragma once

#include <vector>

#include "wizard/MessageSink.h"

namespace zv::wizard::test {

// Keeps every message the logic shows and answers questions with `answer`.
class RecordingSink : public MessageSink {
public:
    void show(const Message& message) override { shown.push_back(message); }
    bool ask(const Message& message) override {
        asked.push_back(message);
        return answer;
    }

    std::vector<Message> shown;
    std::vector<Message> asked;
    bool answer = true;
};

}  // namespace zv::wizard::test
