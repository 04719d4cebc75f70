#pragma once

#include <cstdint>
#include <vector>

#include "contracts/HostTables.h"

namespace zv::host {

// Brackets handler work in BeginOperation / EndOperation: every operation
// begun is ended, in reverse order, however the work ends. The work runs in
// the record's engine unless another engine of the handler is given.
class OperationScope {
public:
    OperationScope(ZvHandlerRecord* record, ZvDoc* document, void* engine = nullptr)
        : record_(record), document_(document), engine_(engine != nullptr ? engine : record->engine) {}
    ~OperationScope() {
        for (auto it = begun_.rbegin(); it != begun_.rend(); ++it)
            if (record_->EndOperation != nullptr) record_->EndOperation(engine_, *it);
    }
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

    std::int32_t begin(std::int32_t operation, ZvDict* parameters, bool withUI) {
        if (record_->BeginOperation == nullptr) return 1;
        begun_.push_back(operation);
        return record_->BeginOperation(engine_, document_, operation, nullptr, parameters, withUI ? 1 : 0);
    }

private:
    ZvHandlerRecord* record_;
    ZvDoc* document_;
    void* engine_;
    std::vector<std::int32_t> begun_;
};

}  // namespace zv::host
