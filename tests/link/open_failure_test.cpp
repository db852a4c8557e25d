/*
 * Checks the message OpenFailureOf builds when a device path fails to open, and the one
 * DescribeOpenFailure builds for text that names no port.
 */
#include "link/open_failure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Whether one of the failure's items holds text.
bool Mentions(const OpenFailure &failure, const std::string &text) {
    const auto holds = [&text](const std::string &item) {
        return item.find(text) != std::string::npos;
    };
    // A substring search, so a case can name just a telling part of a longer item, such as the
    // dialout group.
    return holds(failure.subject) || holds(failure.reason) || holds(failure.hint) ||
           std::any_of(failure.devices.begin(), failure.devices.end(), holds);
}

TEST(OpenFailure, NamesTheDeviceTheReasonAndAHint) {
    // One present device has a list entry and one has none, so the absent case shows both forms of
    // device line.
    const std::vector<SerialDevice> present = {{"/dev/ttyUSB0", "COM5"}, {"/dev/ttyS7", ""}};
    struct Case {
        const char *name;
        std::string device;
        std::uint32_t error;
        std::vector<SerialDevice> present;
        std::vector<std::string> mentions;
        // The subject, the reason, the hint when there is one, and a line a device present.
        std::size_t items;
    };
    const Case cases[] = {
        {"permission", "/dev/ttyS3", EACCES, present, {"Device: /dev/ttyS3", "dialout"}, 3},
        {"busy", "/dev/ttyS3", EBUSY, present, {"Another program"}, 3},
        {"absent, with devices present",
         "/dev/ttyS3",
         ENOENT,
         present,
         {"/dev/ttyUSB0 (COM5)", "/dev/ttyS7 (no list entry; set ORVANE_COMn=/dev/ttyS7)"},
         5},
        {"absent, with none present", "/dev/ttyACM0", ENXIO, {}, {"No serial devices"}, 3},
        {"the empty entry", "", ENOENT, {}, {"Device: none"}, 3},
        {"not a terminal", "/tmp/x", ENOTTY, present, {"not a serial port"}, 3},
        {"gone", "/dev/ttyUSB0", EIO, present, {"went away"}, 3},
        {"no hint for other causes", "/dev/ttyS0", EINVAL, present, {"Device: /dev/ttyS0"}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const OpenFailure failure = OpenFailureOf(c.device, c.error, c.present);
        // The reason is always "Reason: " followed by the C library's text for the error number.
        EXPECT_EQ(failure.reason,
                  std::string("Reason: ") + std::strerror(static_cast<int>(c.error)));
        for (const std::string &mention : c.mentions)
            EXPECT_TRUE(Mentions(failure, mention)) << mention;
        // Two items for subject and reason, one more for a non-empty hint, plus one per device
        // line. The absent case with both devices present gives 2 + 1 + 2 = 5, while EACCES with
        // the same devices gives 3, since devices are listed only for an absent device.
        EXPECT_EQ(2 + !failure.hint.empty() + failure.devices.size(), c.items);
    }
}

// Text that names no port has nothing to give a reason for; the hint says what the field takes.
TEST(OpenFailure, TextThatNamesNoPortSaysWhatToType) {
    // "ttyUSB0" is neither a list entry nor an absolute path, so ChoosePort yields no device. The
    // failure then carries no reason and no device lines, only a hint showing the network form.
    const OpenFailure failure = DescribeOpenFailure(ChoosePort("ttyUSB0"), ENOENT);
    EXPECT_EQ(failure.subject, "\"ttyUSB0\" is neither an entry of the list nor a device path.");
    EXPECT_EQ(failure.reason, "");
    EXPECT_NE(failure.hint.find("rfc2217://HOST:PORT"), std::string::npos) << failure.hint;
    EXPECT_TRUE(failure.devices.empty());
}

} // namespace
