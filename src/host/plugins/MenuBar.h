#pragma once

#include <memory>
#include <string>
#include <vector>

#include "contracts/HostTables.h"
#include "zvlib/Export.h"

struct ZvMenuItem_ {
    std::string title;  // Windows-1251
    std::string name;
    ZvExtension owner = nullptr;
    ZvCallback proc = nullptr;  // ZvMenuProc
    void* data = nullptr;
};

struct ZvMenu_ {
    std::string name;
    std::vector<ZvMenuItem_*> items;  // owned by the menu bar
};

namespace zv::host {

// The host's menus. Items live as long as the menu bar; a menu lists the
// items added to it in order.
class ZV_EXPORT MenuBar {
public:
    explicit MenuBar(bool withAboutMenu);

    ZvMenu_* bar() { return &bar_; }
    ZvMenu_* find(const std::string& name);
    ZvMenuItem_* newItem(std::string title, std::string name, ZvExtension owner);
    void add(ZvMenu_* menu, ZvMenuItem_* item, int position);
    // Runs the execute procedure of the first item named so; false when
    // there is none.
    bool execute(const std::string& itemName);
    const ZvMenuItem_* item(const std::string& itemName) const;

private:
    ZvMenu_ bar_;
    std::vector<std::unique_ptr<ZvMenu_>> menus_;
    std::vector<std::unique_ptr<ZvMenuItem_>> items_;
};

}  // namespace zv::host
