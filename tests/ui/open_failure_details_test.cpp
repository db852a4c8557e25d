// The Open Port failure box lays each item of the failure on a line of its own.
#include "ui/dialogs/open_failure_details.h"

#include <QtTest>

class OpenFailureDetailsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the four parts of a failure and the text they must join into. The rows cover
    // a list of devices, an empty hint with no devices, and an empty reason.
    void itemsGoOnALineEachAndDevicesIndentedUnderTheirHint_data() {
        QTest::addColumn<std::string>("subject");
        QTest::addColumn<std::string>("reason");
        QTest::addColumn<std::string>("hint");
        QTest::addColumn<std::vector<std::string>>("devices");
        QTest::addColumn<QString>("details");
        // Devices follow the hint, each on its own line with four spaces in front.
        QTest::newRow("devices") << std::string("Device: /dev/ttyS3")
                                 << std::string("Reason: No such file or directory")
                                 << std::string("Serial devices on this machine:")
                                 << std::vector<std::string>{"/dev/ttyUSB0 (COM5)",
                                                             "/dev/ttyS7 (x)"}
                                 << QStringLiteral("Device: /dev/ttyS3\nReason: No such file or "
                                                   "directory\nSerial devices on this machine:\n"
                                                   "    /dev/ttyUSB0 (COM5)\n    /dev/ttyS7 (x)");
        // An empty hint with no devices adds nothing, not even a trailing newline.
        QTest::newRow("no hint") << std::string("Device: /dev/ttyS0")
                                 << std::string("Reason: Invalid argument") << std::string()
                                 << std::vector<std::string>{}
                                 << QStringLiteral("Device: /dev/ttyS0\nReason: Invalid argument");
        // An empty reason is skipped, so the hint comes straight after the subject on the next
        // line.
        QTest::newRow("no reason")
            << std::string("\"x\" names no port.") << std::string() << std::string("Type an entry.")
            << std::vector<std::string>{} << QStringLiteral("\"x\" names no port.\nType an entry.");
    }
    void itemsGoOnALineEachAndDevicesIndentedUnderTheirHint() {
        QFETCH(std::string, subject);
        QFETCH(std::string, reason);
        QFETCH(std::string, hint);
        QFETCH(std::vector<std::string>, devices);
        QFETCH(QString, details);
        // The parts are passed as one brace-initialised value in the order subject, reason, hint,
        // devices.
        QCOMPARE(OpenFailureDetails({subject, reason, hint, devices}), details);
    }
};

QTEST_MAIN(OpenFailureDetailsTest)
#include "open_failure_details_test.moc"
