#pragma once
// Where Velarix.INI and Sample.struct are written and read. They lie beside the executable, as
// the element data does, while the user may write there; a copy installed for the whole
// machine (owned by root, under /usr) keeps them in the user's configuration folder instead.
// The desktop program and velarix-calc both ask here, so they never disagree.

#include <functional>
#include <string>

namespace velarix {

// The folder name under the configuration folder: the application name, as Qt's
// QStandardPaths::AppConfigLocation forms it for an application without an organization.
inline constexpr char APP_CONFIG_FOLDER_NAME[] = "Velarix";

// $XDG_CONFIG_HOME/Velarix, or $HOME/.config/Velarix when XDG_CONFIG_HOME is unset or not an
// absolute path (the XDG base directory rule). Empty when no home folder is known either.
std::string UserConfigDirectory();

// Whether files can be created in the folder: its permissions for this user and a read-only
// mount both count (access(2) with W_OK).
bool IsWritableDirectory(const std::string& directory);

// moduleDirectory while isWritable says so of it, otherwise UserConfigDirectory(). Without a
// home folder it stays moduleDirectory: the files then fail to be written and say so.
std::string ChooseSettingsDirectory(const std::string& moduleDirectory,
                                    const std::function<bool(const std::string&)>& isWritable = IsWritableDirectory);

// ChooseSettingsDirectory, and the user's folder created when it is the one chosen. A folder
// that cannot be created is not reported here: writing the settings reports it.
std::string PrepareSettingsDirectory(const std::string& moduleDirectory,
                                     const std::function<bool(const std::string&)>& isWritable = IsWritableDirectory);

}  // namespace velarix
