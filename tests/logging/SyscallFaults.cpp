// Seccomp filters that make chosen system calls fail.
#include "SyscallFaults.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace {
#if defined(__x86_64__)
// Builds small BPF programs that answer chosen system calls with an error number instead of
// running them. A public function fills an array of instructions and Install hands it to the
// kernel. Both programs compare the architecture first, because system call numbers differ between
// architectures, and allow a call that comes from another one. A false result means that the
// faults are not in force.
constexpr std::uint32_t ARCH = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t ARCH = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t ARCH = 0;  // no filter is installed
#endif
constexpr std::uint32_t ALLOW = SECCOMP_RET_ALLOW;
constexpr std::uint32_t Fail(int nError)
{
    // The error number sits in the low 16 bits beside the action: EIO, which is 5, gives
    // 0x00050005.
    return SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(nError) & SECCOMP_RET_DATA);
}
// The low half of a system call's third argument, on a little-endian machine.
constexpr std::uint32_t THIRD_ARGUMENT = offsetof(seccomp_data, args) + 2 * sizeof(std::uint64_t);

bool Install(sock_filter* pFilter, std::size_t nLength)
{
    if (ARCH == 0) {
        return false;
    }
    sock_fprog stProgram{static_cast<unsigned short>(nLength), pFilter};
    // Without special privileges a process may install a filter only after it has given up gaining
    // new ones, so this flag is set first. If that fails, the second call is not made.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &stProgram) == 0;
}
}  // namespace

bool FailEveryTruncate()
{
    sock_filter astFilter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ARCH, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ftruncate, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, Fail(EIO)),
        BPF_STMT(BPF_RET | BPF_K, ALLOW),
    };
    return Install(astFilter, sizeof astFilter / sizeof astFilter[0]);
}

// O_TMPFILE contains the O_DIRECTORY bit, so the mask leaves that bit out. An ordinary open of a
// directory then gives 0 and is allowed.
bool FailUnnamedFilesAndUnlink()
{
    // The jumps count the instructions they pass over: every "allow" is the last one.
    sock_filter astFilter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),  // 0
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ARCH, 0, 8),                   // 1: else 10
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),    // 2
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_unlink, 0, 1),             // 3: else 5
        BPF_STMT(BPF_RET | BPF_K, Fail(EIO)),                              // 4
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 4),             // 5: else 10
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, THIRD_ARGUMENT),                // 6: the flags
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, O_TMPFILE & ~O_DIRECTORY),     // 7
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0),                      // 8: none: 10
        BPF_STMT(BPF_RET | BPF_K, Fail(EOPNOTSUPP)),                       // 9
        BPF_STMT(BPF_RET | BPF_K, ALLOW),                                  // 10
    };
    return Install(astFilter, sizeof astFilter / sizeof astFilter[0]);
}
