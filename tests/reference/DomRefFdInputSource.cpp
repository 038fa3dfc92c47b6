// CFdInputSource and its stream: the library's parser reading an open descriptor.
#include "DomRefFdInputSource.h"

#include <unistd.h>

#include <cerrno>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLExceptMsgs.hpp>
#include <xercesc/util/XMLException.hpp>

namespace qarn_domref {

CFdInputSource::CFdInputSource(int fd, const char* pcSystemId)
    : xercesc::InputSource(pcSystemId, xercesc::XMLPlatformUtils::fgMemoryManager), m_fd(fd)
{
}

xercesc::BinInputStream* CFdInputSource::makeStream() const
{
    // The new stream shares the descriptor's file offset, so a second stream would continue where
    // the first one stopped rather than at the start.
    return new (getMemoryManager()) CFdInputStream(m_fd);
}

CFdInputStream::CFdInputStream(int fd) : m_fd(fd), m_llPosition(0) {}

XMLSize_t CFdInputStream::readBytes(XMLByte* pToFill, XMLSize_t nMaxToRead)
{
    ssize_t nRead;
    // A signal that arrives before any byte is read gives EINTR, which must not end the parse.
    do {
        nRead = ::read(m_fd, pToFill, nMaxToRead);
    } while (nRead < 0 && errno == EINTR);
    // This check comes before the casts below: -1 as an unsigned XMLSize_t would become a huge
    // byte count.
    if (nRead < 0) {
        ThrowXMLwithMemMgr(xercesc::XMLPlatformUtilsException,
                           xercesc::XMLExcepts::File_CouldNotReadFromFile,
                           xercesc::XMLPlatformUtils::fgMemoryManager);
    }
    // A short read advances the position by the bytes received, and 0 at end of file tells the
    // library that the input is over.
    m_llPosition += static_cast<XMLFilePos>(nRead);
    return static_cast<XMLSize_t>(nRead);
}
}  // namespace qarn_domref
