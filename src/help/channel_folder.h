// The folder that holds the endpoints of the local-socket channel (every
// platform but Windows): one that only this user can enter, so that no other
// account can take an endpoint's name first, put something in its place or
// even reach it.
//
// The runtime folder of the session ($XDG_RUNTIME_DIR) when it is set and
// passes the check; else "orvelwords-UID" in the temporary folder ($TMPDIR
// when absolute, else /tmp), created with mode 0700. Either is checked before
// use: a folder, not a link, owned by this user, closed to everyone else. A
// folder that fails is never used, nor repaired: the channel says why. The
// program and the viewer find the same folder from the same environment (the
// viewer inherits the program's).
//
// No Qt; POSIX only.
#pragma once

#include <string>

namespace orvel::help {

enum class FolderCheck {
    Usable,
    Missing,
    NotAFolder,    // a plain file, a socket, a device...
    Link,          // a symbolic link, whatever it points to
    OtherOwner,    // a folder of another account
    OpenToOthers,  // the user's own folder, but others may enter or list it
};

// What path is, looked at without following a link; uid is the account that
// must own it.
FolderCheck CheckPrivateFolder(const std::string& path, unsigned uid);

// Why a folder that failed its check cannot hold the channel, for the box.
std::string FolderCheckReason(FolderCheck check);

struct ChannelFolder {
    std::string path;     // empty when no folder can be used
    std::string problem;  // then the message that says why
};

// The folder for the environment given (an unset variable is null), creating
// the one in the temporary folder when it is missing.
ChannelFolder FindChannelFolder(const char* runtimeFolder, const char* temporaryFolder,
                                unsigned uid);

// The same for this process: its environment and its effective user.
ChannelFolder CurrentChannelFolder();

}  // namespace orvel::help
