// The DOM reference's input source of the XML library that reads a file descriptor already open.
#pragma once

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>

namespace qarn_domref {

// Open parses through this source the very file on which it holds its shared lock, rather
// than letting the library open the path again (which could by then name a newer file). The
// descriptor stays the caller's: it must stay open until the parse is over.
class CFdInputSource : public xercesc::InputSource
{
public:
    // pcSystemId names the file in the library's messages.
    CFdInputSource(int fd, const char* pcSystemId);
    xercesc::BinInputStream* makeStream() const override;

private:
    int m_fd;
};

// Reads the descriptor from its current offset to its end; a read error ends the parse with
// the library's "could not read" error.
class CFdInputStream : public xercesc::BinInputStream
{
public:
    explicit CFdInputStream(int fd);
    XMLFilePos curPos() const override { return m_llPosition; }
    XMLSize_t readBytes(XMLByte* pToFill, XMLSize_t nMaxToRead) override;
    const XMLCh* getContentType() const override { return nullptr; }

private:
    int m_fd;
    XMLFilePos m_llPosition;
};
}  // namespace qarn_domref
