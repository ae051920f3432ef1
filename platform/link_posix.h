// PosixLinkDriver: the link driver on Linux. It serves the serial driver's
// functions over one of four links:
//   stdio         the door's standard input (read) and output (write)
//   fd:<n>        an inherited descriptor, a socket or terminal ("/H<n>")
//   device:<path> a serial device, driven through termios and modem lines
//   listen:<port> one TCP caller accepted on 127.0.0.1:<port>
// chosen per port from the environment: ORVO_LINK<n> for COM port n, else
// ORVO_LINK for every port, else stdio; the handle override beats them all.
// ORVO_TELNET<n> / ORVO_TELNET (0 or 1) mark a link as telnet; a listener is
// telnet unless told otherwise.
//
// Output goes into a fixed transmit ring, written out with non-blocking
// writes when the program waits and when the ring fills; input is read into
// a receive ring with non-blocking reads. Constructing the driver touches no
// descriptor.
#pragma once

#include <termios.h>

#include <cstdint>

#include "platform/link_driver.h"
#include "platform/link_ring.h"
#include "platform/link_serial_line.h"
#include "platform/telnet.h"

struct LinkSetting {
    enum class Kind : uint8_t { stdio, descriptor, device, listener };
    Kind kind = Kind::stdio;
    int fd = -1;                // descriptor
    uint16_t tcpPort = 0;       // listener
    char path[256] = {};        // device
    bool telnet = false;
};

// Reads a link setting ("stdio", "fd:<n>", "device:<path>", "listen:<port>").
// Returns false when the text is none of them.
bool parseLinkSetting(const char* text, LinkSetting& out);

// The setting of a driver port (0-based, as in DX) from the environment.
// Returns false when the variable holds no valid setting.
bool linkSettingFromEnvironment(uint16_t port, LinkSetting& out);
// The telnet switch of a driver port; byDefault when none is set. Returns
// false when the variable is neither 0 nor 1.
bool telnetFromEnvironment(uint16_t port, bool byDefault, bool& telnet);

class PosixLinkDriver : public LinkDriver {
public:
    explicit PosixLinkDriver(SerialLine& line = systemSerialLine());
    ~PosixLinkDriver() override;
    PosixLinkDriver(const PosixLinkDriver&) = delete;
    PosixLinkDriver& operator=(const PosixLinkDriver&) = delete;

    void service(Regs& regs) override;
    int inputDescriptor() const override;
    short pollEvents() const override;
    bool inputBuffered() const override;
    void pump() override;
    void shutdown() override;
    void setHandleOverride(int fd) override { overrideFd_ = fd; }

    // Flush bound of deinitialise and program end.
    static constexpr int closeFlushMs = 2000;
    static constexpr size_t transmitSize = 64 * 1024;
    static constexpr size_t receiveSize = 16 * 1024;

private:
    uint16_t initialise(uint16_t port);
    bool openLink(const LinkSetting& s);
    bool openStdio(int readFd, int writeFd);
    bool openDescriptors(int readFd, int writeFd);
    bool openDevice(const char* path);
    bool acceptCaller(uint16_t tcpPort);
    void makeRaw(int fd);
    void closeLink();
    void releaseLink();

    void setLine(uint8_t lineByte);
    void setFlowControl(bool on);
    void setDtr(bool raise);
    uint16_t status();
    uint16_t statusBits();
    uint8_t receive();
    bool transmit(uint8_t byte);
    uint16_t transmitBlock(const uint8_t* p, uint16_t count);
    bool queue(const uint8_t* p, size_t n);

    bool carrier();
    void checkLine();
    void readIn();
    void writeOut();
    void handleEvents(short revents);
    bool waitLink(short events, int ms);
    bool flushFor(int ms);
    void lose() { connected_ = false; tx_.clear(); }

    SerialLine& line_;
    int overrideFd_ = -1;

    bool open_ = false;       // initialised, until deinitialised
    bool connected_ = false;  // the caller is there
    int readFd_ = -1, writeFd_ = -1;
    bool ownsFd_ = false;     // opened by the driver (device, accepted caller)
    bool socket_ = false;     // write descriptor is a socket
    bool device_ = false;     // a serial device: line settings and modem lines
    bool sameFd_ = false;     // reads and writes on one open file
    bool termiosSaved_ = false;
    termios savedTermios_{};
    int savedReadFlags_ = -1, savedWriteFlags_ = -1;
    bool telnet_ = false;
    TelnetCodec codec_;
    ByteRing<transmitSize> tx_;
    ByteRing<receiveSize> rx_;
};
