#pragma once
// The platforms whose plugins Qt would find, read before the application
// object exists (it must not, to choose the platform): Qt names a platform
// that it cannot find in a line of its own at every start.

#include <QByteArrayList>
#include <QStringList>

// The folders where Qt looks for platform plugins: the one of
// QT_QPA_PLATFORM_PLUGIN_PATH or "-platformpluginpath", and "platforms" in
// each folder of QT_PLUGIN_PATH, Qt's own plugin folder and the program's.
QStringList PlatformPluginFolders(const QStringList& arguments);
// The platforms ("xcb", "wayland", "offscreen") that the plugins in the
// folders serve, by the keys the plugins declare.
QByteArrayList InstalledPlatforms(const QStringList& folders);
