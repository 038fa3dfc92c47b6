// CQarn_FdInputSource and its stream: the library's parser reading an open descriptor.
#include "QarnFdInputSource.h"

#include <unistd.h>

#include <cerrno>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLExceptMsgs.hpp>
#include <xercesc/util/XMLException.hpp>

// Feeds the Xerces parser from an already open descriptor: the source passes it to each stream it
// makes, which reads on from the descriptor's current offset.
CQarn_FdInputSource::CQarn_FdInputSource(int fd, const char* pcSystemId)
    : xercesc::InputSource(pcSystemId, xercesc::XMLPlatformUtils::fgMemoryManager), m_fd(fd)
{
}

xercesc::BinInputStream* CQarn_FdInputSource::makeStream() const
{
    return new (getMemoryManager()) CQarn_FdInputStream(m_fd);
}

CQarn_FdInputStream::CQarn_FdInputStream(int fd) : m_fd(fd), m_llPosition(0) {}

XMLSize_t CQarn_FdInputStream::readBytes(XMLByte* pToFill, XMLSize_t nMaxToRead)
{
    ssize_t nRead;
    // A signal that arrives before any byte is read is no failure, so the read is repeated.
    do {
        nRead = ::read(m_fd, pToFill, nMaxToRead);
    } while (nRead < 0 && errno == EINTR);
    // Must come before the casts below, where -1 would become a huge unsigned count.
    if (nRead < 0) {
        ThrowXMLwithMemMgr(xercesc::XMLPlatformUtilsException,
                           xercesc::XMLExcepts::File_CouldNotReadFromFile,
                           xercesc::XMLPlatformUtils::fgMemoryManager);
    }
    m_llPosition += static_cast<XMLFilePos>(nRead);
    // Fewer bytes than asked for is normal; 0 tells the parser that the input has ended.
    return static_cast<XMLSize_t>(nRead);
}
