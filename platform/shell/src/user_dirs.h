// The XDG user directories file (user-dirs.dirs): shell assignments such as
//   XDG_DOCUMENTS_DIR="$HOME/Documents"
#ifndef PLATFORM_SHELL_USER_DIRS_H
#define PLATFORM_SHELL_USER_DIRS_H

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// The directory that `variable` names in the file `content`, with a leading $HOME (or
// ${HOME}) replaced by `home` and without trailing '/'. The last assignment counts. Nothing
// when the variable is not assigned, when its value is not an absolute path, or when it names
// `home` itself (the file's way of saying the directory is not wanted).
std::optional<std::string> FindUserDirectory(std::string_view content, std::string_view variable,
                                             std::string_view home);

// `path` without trailing '/', except that "/" stays.
std::string WithoutTrailingSlash(std::string path);

}  // namespace shell

#endif  // PLATFORM_SHELL_USER_DIRS_H
