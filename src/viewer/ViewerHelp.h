#pragma once

#include <QString>

class QIcon;
class QMenu;
class QWidget;

namespace zv::viewer {

class ViewerHost;

// The viewer's icon: the installed theme's, else the one built in.
QIcon viewerIcon();

// Why signing and validation are unavailable (no host, a host that could
// not start, or one without a signature handler); empty when it is ready.
QString signingUnavailableText(ViewerHost* host);
// The text of the viewer's own About box: name, version, what it does and,
// when signing is unavailable, why, with the host's own account of it.
QString viewerAboutText(ViewerHost* host);

// Fills the Help menu anew: each About entry of the host's plug-ins, then
// the viewer's own About box. After a plug-in's About dialog (where the
// user may choose the product's language) the viewer takes the stored
// language at once. `owner` is the About box's parent.
void fillHelpMenu(QMenu& menu, ViewerHost* host, QWidget& owner);

}  // namespace zv::viewer
