// CQarn_FileDescriptor: owns one open file descriptor and closes it at the end of its scope.
#pragma once

#include <unistd.h>

// Owner of a descriptor from open(); -1 owns nothing. Not copyable. The close in the destructor
// is for descriptors whose writes, if any, were already checked: its result is not reported.
class CQarn_FileDescriptor
{
public:
    explicit CQarn_FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~CQarn_FileDescriptor()
    {
        if (m_fd >= 0) {
            static_cast<void>(::close(m_fd));
        }
    }
    CQarn_FileDescriptor(const CQarn_FileDescriptor&) = delete;
    CQarn_FileDescriptor& operator=(const CQarn_FileDescriptor&) = delete;

    int Get() const { return m_fd; }

private:
    int m_fd;
};
