/*
 * Builds the host's menus and the items plug-ins add to them. The bar owns every menu and item,
 * and a menu keeps only raw pointers to items. An item therefore stays valid for the bar's
 * lifetime and may be listed in more than one menu.
 */
#include "host/plugins/MenuBar.h"

#include <algorithm>

namespace zv::host {

MenuBar::MenuBar(bool withAboutMenu) {
    bar_.name = "MenuBar";
    for (const char* name : {"File", "Edit", "View", "Window", "Help"}) {
        menus_.push_back(std::make_unique<ZvMenu_>(ZvMenu_{name, {}}));
    }
    if (withAboutMenu) menus_.push_back(std::make_unique<ZvMenu_>(ZvMenu_{"AboutExtensions", {}}));
}

ZvMenu_* MenuBar::find(const std::string& name) {
    for (auto& menu : menus_)
        if (menu->name == name) return menu.get();
    return nullptr;
}

// The item starts with no procedure or data. execute ignores it until the procedure is set.
ZvMenuItem_* MenuBar::newItem(std::string title, std::string name, ZvExtension owner) {
    items_.push_back(
        std::make_unique<ZvMenuItem_>(ZvMenuItem_{std::move(title), std::move(name), owner, nullptr, nullptr}));
    return items_.back().get();
}

// A duplicate within the same menu is ignored. A negative or too-large position appends. With
// three items, position 5 appends and position 0 inserts at the front.
void MenuBar::add(ZvMenu_* menu, ZvMenuItem_* item, int position) {
    if (menu == nullptr || item == nullptr) return;
    auto& items = menu->items;
    if (std::find(items.begin(), items.end(), item) != items.end()) return;
    const auto at =
        position < 0 || static_cast<std::size_t>(position) >= items.size() ? items.end() : items.begin() + position;
    items.insert(at, item);
}

const ZvMenuItem_* MenuBar::item(const std::string& itemName) const {
    for (const auto& menu : menus_)
        for (const ZvMenuItem_* item : menu->items)
            if (item->name == itemName) return item;
    return nullptr;
}

// Menus are searched in their creation order, and the first item with the name wins. Its procedure
// is called with the item's own data.
bool MenuBar::execute(const std::string& itemName) {
    const ZvMenuItem_* found = item(itemName);
    if (found == nullptr || found->proc == nullptr) return false;
    reinterpret_cast<ZvMenuProc>(found->proc)(found->data);
    return true;
}

}  // namespace zv::host
