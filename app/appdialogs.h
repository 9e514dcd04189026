#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace vvs {

// Bytes in all files below folder (hidden files and links to folders left
// out); 0 for a folder that does not exist.
qint64 folderSize(const QString &folder);

// "... are using %1." for the whole media cache folder.
QString cacheUsageText();

// Removes the cache's own subfolders (thumbnails, waveforms, proxies,
// previews, stabilisation data, filmstrips, angle thumbnails) and returns
// "Freed %1." with what really went. Other files in the cache stay.
QString emptyCache();

// The modal Settings dialog: theme (applied at once, taken back on Cancel),
// language, export folder and the cache. True when accepted. `cacheEmptied`
// runs each time the cache was emptied, so an open project's pictures can
// be made again at once.
bool settingsDialog(QWidget *parent, const std::function<void()> &cacheEmptied = {});

// The modal About dialog; the result is exec()'s.
int aboutDialog(QWidget *parent);

// The modal keyboard-shortcut reference; the result is exec()'s.
int shortcutsDialog(QWidget *parent);

} // namespace vvs
