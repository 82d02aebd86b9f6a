/*
 * Picks the channel's folder by putting up to two candidates, in order, through one check that
 * reads the path's own entry and changes nothing. CurrentChannelFolder feeds the environment and
 * the effective user into FindChannelFolder, which keeps no state between calls. A first candidate
 * that fails is passed over silently; a failure of the second gives an empty path and a message.
 */
#include "help/channel_folder.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>

#include "help/help_protocol.h"

namespace orvel::help {

namespace {

std::string WithoutTrailingSlashes(std::string path) {
    // The size test keeps a lone "/" and stops on an empty path; "/run/user/1000//" becomes
    // "/run/user/1000". With a slash left at the end, lstat would follow a link instead of
    // reporting it.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

bool IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

}  // namespace

FolderCheck CheckPrivateFolder(const std::string& path, unsigned uid) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return FolderCheck::Missing;
    }
    if (S_ISLNK(info.st_mode)) {
        return FolderCheck::Link;
    }
    if (!S_ISDIR(info.st_mode)) {
        return FolderCheck::NotAFolder;
    }
    if (info.st_uid != static_cast<uid_t>(uid)) {
        return FolderCheck::OtherOwner;
    }
    // 077 covers the bits of the group and of others: 0700 passes, while 0750 leaves 050 and
    // fails.
    if ((info.st_mode & 077) != 0) {
        return FolderCheck::OpenToOthers;
    }
    return FolderCheck::Usable;
}

std::string FolderCheckReason(FolderCheck check) {
    switch (check) {
        case FolderCheck::Usable:
            break;
        case FolderCheck::Missing:
            return "it cannot be created";
        case FolderCheck::NotAFolder:
            return "it is not a folder";
        case FolderCheck::Link:
            return "it is a link";
        case FolderCheck::OtherOwner:
            return "it belongs to another user";
        case FolderCheck::OpenToOthers:
            return "other users can enter it";
    }
    return {};
}

ChannelFolder FindChannelFolder(const char* runtimeFolder, const char* temporaryFolder,
                                unsigned uid) {
    // The session's own folder is taken only as it should be; otherwise the
    // folder of the temporary folder serves, as where there is no session.
    if (IsAbsolute(runtimeFolder)) {
        std::string folder = WithoutTrailingSlashes(runtimeFolder);
        if (CheckPrivateFolder(folder, uid) == FolderCheck::Usable) {
            return {std::move(folder), {}};
        }
    }
    const std::string base =
        WithoutTrailingSlashes(IsAbsolute(temporaryFolder) ? temporaryFolder : "/tmp");
    // A base of "/" is dropped so that the path does not begin with two slashes; "/tmp" and user
    // 1000 give "/tmp/orvelwords-1000".
    std::string folder =
        (base == "/" ? std::string() : base) + "/orvelwords-" + std::to_string(uid);
    // Made for this user alone; one that is already there, whoever made it,
    // is used only when it passes the check.
    ::mkdir(folder.c_str(), 0700);
    // The result of mkdir is not needed: if it failed and nothing is there, this check gives
    // Missing, whose reason reads "it cannot be created".
    const FolderCheck check = CheckPrivateFolder(folder, uid);
    if (check != FolderCheck::Usable) {
        return {{}, ChannelFolderMessage(folder, FolderCheckReason(check))};
    }
    return {std::move(folder), {}};
}

ChannelFolder CurrentChannelFolder() {
    return FindChannelFolder(std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"),
                             static_cast<unsigned>(::geteuid()));
}

}  // namespace orvel::help
