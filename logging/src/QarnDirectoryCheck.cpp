// The writer's directory path, walked with the rules of protected symlinks.
#include "QarnDirectoryCheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {
constexpr int MAX_SYMLINKS = 40;  // as the kernel's own limit
using CPathBuffer = std::array<char, PATH_MAX>;

// Whether a symlink owned by uLink may be followed in a directory of status stDirectory.
bool MayFollow(uid_t uLink, const struct stat& stDirectory, uid_t uUser)
{
    // In a directory that others can write, the link may be anyone's work, so its owner must be
    // the user, root or the directory's owner; elsewhere its owner does not matter.
    return (stDirectory.st_mode & S_IWOTH) == 0 || uLink == uUser || uLink == 0 ||
           uLink == stDirectory.st_uid;
}

// Each format takes a string, a precision and a string: "%s%.*s" with 0 and "" copies the first
// alone. A result that does not fit with its NUL gives false.
bool Compose(CPathBuffer* pBuffer, const char* pcFormat, const char* pcFirst, int nSecond,
             const char* pcSecond)
{
    const int nLength =
        std::snprintf(pBuffer->data(), pBuffer->size(), pcFormat, pcFirst, nSecond, pcSecond);
    return nLength >= 0 && static_cast<std::size_t>(nLength) < pBuffer->size();
}
}  // namespace

// A result of 0 alone does not mean that the directory exists: at a missing component the walk
// also ends with 0, and the first field of *pTrust is then still false.
int QarnCheckDirectoryPath(const char* pcDirectory, CQarn_DirectoryTrust* pTrust)
{
    *pTrust = CQarn_DirectoryTrust{false, false, 0, geteuid()};
    // pcResolved: the levels walked so far, no symlink among them ("" is the root);
    // pcPending: what is left to walk, a symlink's target put before the rest.
    CPathBuffer pcResolved{};
    CPathBuffer pcPending{};
    CPathBuffer pcNext{};
    const bool bAbsolute = pcDirectory[0] == '/';
    if (!Compose(&pcResolved, "%s%.*s", bAbsolute ? "" : ".", 0, "") ||
        !Compose(&pcPending, "%s%.*s", pcDirectory, 0, "")) {
        return ENAMETOOLONG;
    }
    // The status of the directory that pcResolved names. The two move together, since MayFollow
    // judges a link by the directory holding it.
    struct stat stParent = {};
    if (stat(bAbsolute ? "/" : ".", &stParent) != 0) {
        return errno;
    }
    int nSymlinks = 0;
    const char* pc = pcPending.data();
    for (;;) {
        while (*pc == '/') {
            ++pc;
        }
        // Also reached at once for "/" or an empty path, with stParent from the starting
        // directory.
        if (*pc == '\0') {
            break;
        }
        const char* lpEnd = std::strchr(pc, '/');
        const int nComponent =
            lpEnd != nullptr ? static_cast<int>(lpEnd - pc) : static_cast<int>(std::strlen(pc));
        const char* lpRest = pc + nComponent;
        // ".." is not skipped: it is looked up like a name, after the links before it were
        // replaced by their targets.
        if (nComponent == 1 && pc[0] == '.') {
            pc = lpRest;
            continue;
        }
        CPathBuffer pcCandidate{};
        if (!Compose(&pcCandidate, "%s/%.*s", pcResolved.data(), nComponent, pc)) {
            return ENAMETOOLONG;
        }
        struct stat st = {};
        if (lstat(pcCandidate.data(), &st) != 0) {
            if (errno == ENOENT) {
                return 0;  // the writer makes the rest itself
            }
            return errno;
        }
        if (S_ISLNK(st.st_mode)) {
            // Counted over the whole walk, so links that lead to each other end in ELOOP.
            if (++nSymlinks > MAX_SYMLINKS || !MayFollow(st.st_uid, stParent, pTrust->uUser)) {
                return ELOOP;
            }
            CPathBuffer pcTarget{};
            const ssize_t nTarget = readlink(pcCandidate.data(), pcTarget.data(), pcTarget.size());
            if (nTarget < 0) {
                return errno;
            }
            // A full buffer may hold a cut target, and has no room for the NUL.
            if (static_cast<std::size_t>(nTarget) >= pcTarget.size()) {
                return ENAMETOOLONG;
            }
            pcTarget[static_cast<std::size_t>(nTarget)] = '\0';
            // Built in pcNext because lpRest points into pcPending. With "log" linked to "data",
            // "log/day" becomes "data//day"; the doubled slash is skipped above.
            if (!Compose(&pcNext, "%s/%.*s", pcTarget.data(), static_cast<int>(std::strlen(lpRest)),
                         lpRest)) {
                return ENAMETOOLONG;
            }
            pcPending = pcNext;
            pc = pcPending.data();
            // A relative target goes on from the link's own directory, so pcResolved and stParent
            // stay.
            if (pcTarget[0] == '/') {
                pcResolved[0] = '\0';
                if (stat("/", &stParent) != 0) {
                    return errno;
                }
            }
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            return ENOTDIR;
        }
        pcResolved = pcCandidate;
        stParent = st;
        pc = lpRest;
    }
    *pTrust = CQarn_DirectoryTrust{true, (stParent.st_mode & S_IWOTH) != 0, stParent.st_uid,
                                   pTrust->uUser};
    return 0;
}
