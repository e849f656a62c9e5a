// Every fault we know of, set up for the real program: a fake sysfs from
// umockdev (with a shell tweak of its tree where a record cannot say it) and a
// database at the one path this build of the program reads. Each row's answer
// is the fail-closed verdict with its one trace line, or the described result.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <cctype>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "run_command.h"
#include "test_pieces.h"

namespace {

// A scan that fails with this line.
std::string failed(const std::string& line) { return verbose_listing + line + "\n0"; }

// The program's database paths: the first, the last (where the fake system
// puts its database), and all of them as the trace names them.
std::string paths_part(bool first) {
    // With "/a:/b:/c" this gives "/a" for the first and "/c" for the last. A list of one path has
    // no colon, and both forms then give the whole string: `find` returns npos, which takes
    // everything, and `rfind` returns npos, which wraps to 0 when 1 is added.
    std::string paths = PCI_IDS_PATHS;
    return first ? paths.substr(0, paths.find(':')) : paths.substr(paths.rfind(':') + 1);
}
// These must stand above the tables that use them, since constants at namespace scope in one
// source file are initialised from top to bottom. Some functions below have a parameter or a local
// variable that is also called `db` and hides this path.
const std::string first_db = paths_part(true), db = paths_part(false);
std::string every_db() {
    std::string paths = PCI_IDS_PATHS;
    // Each pass searches from the start again and still comes to an end, because the text put in
    // holds no colon: "/a:/b" becomes "/a, /b".
    for (std::size_t at; (at = paths.find(':')) != std::string::npos;) paths.replace(at, 1, ", ");
    return paths;
}

const std::string database =
    "# fixture\n"
    "8086  Intel Corporation\n"
    "\t06f0  Comet Lake PCH CNVi WiFi\n"
    "\t\t8086 02a4  Wireless-AC 9462\n"
    "\t15bc  Ethernet Connection (7) I219-V\n"
    "\t1520  I350 Ethernet Controller Virtual Function\n"
    "C 02  Network controller\n"
    "\t00  Ethernet controller\n";
// A description is the vendor's name, a space and the device's name, as the fixture above spells
// them.
const std::string i219 = "Intel Corporation Ethernet Connection (7) I219-V";

// A umockdev record of a PCI device; an attribute given as nullptr is left out.
std::string pci(const std::string& address, const char* cls, const char* vendor = "0x8086\\n",
                const char* device = "0x15bc\\n", const char* subvendor = "0x17aa\\n",
                const char* subdevice = "0x2292\\n") {
    // The values come with a backslash and an n rather than a real line break, because a record
    // holds each attribute on one line and umockdev turns the escape into the newline of the file.
    std::string r = "P: /devices/pci0000:00/" + address + "\nE: SUBSYSTEM=pci\n";
    const std::pair<const char*, const char*> attributes[] = {
        {"class", cls}, {"vendor", vendor}, {"device", device},
        {"subsystem_vendor", subvendor}, {"subsystem_device", subdevice}};
    // A nullptr leaves the attribute's file out of the fake sysfs, while "" makes a file that is
    // there but empty. The tables expect different messages for the two: "No such file or
    // directory" and "not 0x and 4 hex digits".
    for (const auto& [name, value] : attributes) {
        if (value != nullptr) r += std::string("A: ") + name + "=" + value + "\n";
    }
    // The blank line ends the record, so devices can be put on one bus by joining their strings,
    // as in `ethernet + wifi_9462`.
    return r + "\n";
}

const std::string ethernet = pci("0000:00:1f.6", "0x020000\\n");
const std::string dell_i219 = pci("0000:00:1f.6", "0x020000\\n", "0x8086\\n", "0x15bc\\n", "0x1028\\n", "0x0001\\n");
const std::string wifi_9462 =
    pci("0000:00:14.3", "0x028000\\n", "0x8086\\n", "0x06f0\\n", "0x8086\\n", "0x02a4\\n");

// Runs the program with "/v" under the fake system; `tweak` runs first, with
// $SYS naming the fake sysfs and $DB the database, `wrapper` stands before the
// program, and `redirect` applies to the run's standard streams.
std::string run_line(const std::string& devices, const std::optional<std::string>& db,
                     const std::string& tweak = "", const std::string& wrapper = "",
                     const std::string& program = ADAPTER_CHECK, const std::string& more_options = "") {
    std::string records = scratch("fault.umockdev");
    std::string database = scratch("fault.ids");
    std::ofstream(records, std::ios::binary) << devices;
    if (db) std::ofstream(database, std::ios::binary) << *db;
    std::string options = devices.empty() ? "" : "--records '" + records + "'";
    options += " --database '" + (db ? database : "none") + "' --tweak '" + tweak + "' " + more_options;
    return in_fake_system(options, wrapper + " " + program_command(program) + " /v");
}

// The tweak comes before the database here, the other way round than in `run_line`. Two plain
// strings given in the wrong order would compile without a message, so check the order when a call
// moves from one to the other.
CommandResult run(const std::string& devices, const std::string& tweak,
                  const std::optional<std::string>& db, const std::string& redirect = "",
                  const std::string& wrapper = "", const std::string& program = ADAPTER_CHECK) {
    return run_command(run_line(devices, db, tweak, wrapper, program) + " " + redirect);
}

// Rows are filled by position, so a new field belongs at the end or needs a change in every row,
// those of the Valgrind test included.
struct Fault {
    const char* fault;
    std::string devices;
    std::string tweak;
    // nullopt stands for no database at all and "" for an empty one; the two have rows of their
    // own with different messages.
    std::optional<std::string> database;
    // The whole of what the run prints, compared byte for byte. It ends in the verdict's digit
    // without a newline, or is empty where the row closes or fills standard output.
    std::string output;
    // The program's verdict, which runs against the shell's custom: 1 for a clean machine, 0 for a
    // blacklisted device or a scan that failed. It is kept apart from the output because it must
    // hold even when nothing could be written.
    int status;
    // Shell text put after the whole command, for instance ">&-" to close standard output. With
    // "<&-" descriptor 0 is free, so the next file opened may get it, and the database must still
    // be read properly.
    std::string redirect;
};

const std::string clean_i219 = verbose_listing + "#1: " + i219 + "\nSuccess\n1";
// A database without such a list is taken as cut short, so a row that is about something else
// needs these lines at its end to get past that check.
const std::string classes = "C 02  Network controller\n\t00  Ethernet controller\n";
// The Intel block with these lines, and the list of classes after it.
std::string db_with(const std::string& lines) {
    return "8086  Intel Corporation\n" + lines + classes;
}
std::string intel_block_with(const std::string& line) {
    return db_with("\t15bc  Ethernet Connection (7) I219-V\n" + line + "\n\t1520  I350\n");
}

const Fault faults[] = {
    // sysfs
    {"sysfs not mounted", "", "rm -rf \"$SYS/bus\"", database, failed("/sys/bus: No such file or directory"), 0, ""},
    {"no PCI bus", "", "", database, verbose_listing + "Success\n1", 1, ""},
    {"a PCI bus without its devices", ethernet, "rm -rf \"$SYS/bus/pci/devices\"", database, failed("/sys/devices/pci0000:00/0000:00:1f.6: not in /sys/bus/pci/devices"), 0, ""},
    {"dangling link on the bus", ethernet,
     "ln -s ../../../devices/pci0000:00/gone \"$SYS/bus/pci/devices/0000:00:1c.0\"", database,
     failed("/sys/bus/pci/devices/0000:00:1c.0: No such file or directory"), 0, ""},
    {"class unreadable", ethernet,
     "c=\"$SYS/devices/pci0000:00/0000:00:1f.6/class\"; rm \"$c\" && mkdir \"$c\"", database,
     failed("/sys/devices/pci0000:00/0000:00:1f.6/class: not a regular file"), 0, ""},
    {"class empty", pci("0000:00:1f.6", ""), "", database, failed("/sys/devices/pci0000:00/0000:00:1f.6/class: not 0x and 6 hex digits"), 0, ""},
    {"class not hex", pci("0000:00:1f.6", "0x02000g\\n"), "", database, failed("/sys/devices/pci0000:00/0000:00:1f.6/class: not 0x and 6 hex digits"), 0, ""},
    {"class longer than expected", pci("0000:00:1f.6", "0x0200000\\n"), "", database, failed("/sys/devices/pci0000:00/0000:00:1f.6/class: not 0x and 6 hex digits"), 0, ""},
    {"class missing", pci("0000:00:1f.6", nullptr), "", database, failed("/sys/devices/pci0000:00/0000:00:1f.6/class: No such file or directory"), 0, ""},
    // ids
    {"vendor missing, blacklisted after it", pci("0000:00:03.0", "0x020000\\n", nullptr) + wifi_9462, "", database,
     failed("/sys/devices/pci0000:00/0000:00:03.0/vendor: No such file or directory"), 0, ""},
    {"vendor empty", pci("0000:00:1f.6", "0x020000\\n", ""), "", database, failed("/sys/devices/pci0000:00/0000:00:1f.6/vendor: not 0x and 4 hex digits"), 0, ""},
    {"device missing", pci("0000:00:1f.6", "0x020000\\n", "0x8086\\n", nullptr), "", database,
     failed("/sys/devices/pci0000:00/0000:00:1f.6/device: No such file or directory"), 0, ""},
    {"device malformed", pci("0000:00:1f.6", "0x020000\\n", "0x8086\\n", "0x15bcc\\n"), "", database,
     failed("/sys/devices/pci0000:00/0000:00:1f.6/device: not 0x and 4 hex digits"), 0, ""},
    {"no subsystem attributes, a 9462 after it",
     pci("0000:00:03.0", "0x028000\\n", "0x8086\\n", "0x06f0\\n", nullptr, nullptr) + wifi_9462, "",
     database, failed("/sys/devices/pci0000:00/0000:00:03.0/subsystem_vendor: No such file or directory"), 0, ""},
    {"one subsystem attribute missing",
     pci("0000:00:1f.6", "0x020000\\n", "0x8086\\n", "0x15bc\\n", "0x17aa\\n", nullptr), "", database,
     failed("/sys/devices/pci0000:00/0000:00:1f.6/subsystem_device: No such file or directory"), 0, ""},
    {"the class is a FIFO", ethernet, "c=\"$SYS/devices/pci0000:00/0000:00:1f.6/class\"; rm \"$c\"; mkfifo \"$c\"",
     database, failed("/sys/devices/pci0000:00/0000:00:1f.6/class: not a regular file"), 0, ""},
    {"the vendor is a FIFO", ethernet, "v=\"$SYS/devices/pci0000:00/0000:00:1f.6/vendor\"; rm \"$v\"; mkfifo \"$v\"",
     database, failed("/sys/devices/pci0000:00/0000:00:1f.6/vendor: not a regular file"), 0, ""},
    {"the subsystem device is a FIFO", wifi_9462,
     "v=\"$SYS/devices/pci0000:00/0000:00:14.3/subsystem_device\"; rm \"$v\"; mkfifo \"$v\"",
     database, failed("/sys/devices/pci0000:00/0000:00:14.3/subsystem_device: not a regular file"), 0, ""},
    {"the subsystem device is a device", wifi_9462,
     "v=\"$SYS/devices/pci0000:00/0000:00:14.3/subsystem_device\"; rm \"$v\"; ln -s /dev/zero \"$v\"",
     database, failed("/sys/devices/pci0000:00/0000:00:14.3/subsystem_device: not a regular file"), 0, ""},
    {"the bus list emptied beside PCI functions", ethernet, "rm -f \"$SYS\"/bus/pci/devices/*", database,
     failed("/sys/devices/pci0000:00/0000:00:1f.6: not in /sys/bus/pci/devices"), 0, ""},
    {"no PCI bus beside PCI functions", ethernet, "rm -rf \"$SYS/bus/pci\"", database, failed("/sys/devices/pci0000:00/0000:00:1f.6: not in /sys/bus/pci/devices"), 0, ""},
    {"a 9462 missing from the bus list", ethernet + wifi_9462, "rm \"$SYS/bus/pci/devices/0000:00:14.3\"",
     database, failed("/sys/devices/pci0000:00/0000:00:14.3: not in /sys/bus/pci/devices"), 0, ""},
    {"a bus entry that is no PCI address, a control byte in its name", ethernet,
     "ln -s ../../../devices/pci0000:00/0000:00:1f.6 \"$SYS/bus/pci/devices/$(printf \"x\\033y\")\"", database,
     failed("/sys/bus/pci/devices/x\\x1by: not a PCI address"), 0, ""},
    {"subsystem malformed",
     pci("0000:00:1f.6", "0x020000\\n", "0x8086\\n", "0x15bc\\n", "0x17aa\\n", "0x22\\n"), "",
     database, failed("/sys/devices/pci0000:00/0000:00:1f.6/subsystem_device: not 0x and 4 hex digits"), 0, ""},
    // the database
    {"no database", ethernet, "", std::nullopt, failed(every_db() + ": no PCI ID database"), 0, ""},
    {"database cannot be read", ethernet, "rm \"$DB\"; mkdir \"$DB\"", database,
     failed(db + ": not a regular file"), 0, ""},
    {"empty database", ethernet, "", "", failed(db + ": ends before its list of device classes"), 0, ""},
    {"truncated in the needed id", ethernet, "", "8086  Intel Corporation\n\t15b", failed(db + ":2: not an entry, a comment or a blank line"), 0, ""},
    {"truncated in the needed name", ethernet, "", "8086  Intel Corporation\n\t15bc  Ethernet Conn",
     failed(db + ": ends before its list of device classes"), 0, ""},
    {"cut before the Intel block", ethernet, "", database.substr(0, database.find("8086")),
     failed(db + ": ends before its list of device classes"), 0, ""},
    {"cut inside the list of classes", ethernet, "", database.substr(0, database.find("C 02") + 3),
     failed(db + ":7: not an entry, a comment or a blank line"), 0, ""},
    {"CR LF line ends", ethernet, "",
     "8086  Intel Corporation\r\n\t15bc  Ethernet Connection (7) I219-V\r\nC 02  Network\r\n",
     clean_i219, 1, ""},
    {"three tabs before the entry", ethernet, "",
     db_with("\t1234  Other\n\t\t\t1 2 3\n\t15bc  Ethernet Connection (7) I219-V\n"),
     failed(db + ":3: not an entry, a comment or a blank line"), 0, ""},
    {"three tabs after the vendor block", ethernet, "",
     db_with("\t15bc  Ethernet Connection (7) I219-V\n8087  Next\n\t\t\tbroken\n"), failed(db + ":4: not an entry, a comment or a blank line"), 0, ""},
    {"bad hex before the entry", ethernet, "",
     "1234  Other\n\tzz12  bad\n" + db_with("\t15bc  Ethernet Connection (7) I219-V\n"),
     failed(db + ":2: not an entry, a comment or a blank line"), 0, ""},
    {"bad hex after the vendor block", ethernet, "",
     db_with("\t15bc  Ethernet Connection (7) I219-V\n9999  Next\n\tzz12  bad\n"), failed(db + ":4: not an entry, a comment or a blank line"), 0, ""},
    {"a line in the block that is no entry: a letter and one blank", ethernet, "", intel_block_with("A "),
     failed(db + ":3: not an entry, a comment or a blank line"), 0, ""},
    {"a line in the block that is no entry: a letter and one blank before a CR", ethernet, "", intel_block_with("A \r"),
     failed(db + ":3: not an entry, a comment or a blank line"), 0, ""},
    {"a line in the block that is no entry: two CRs, and so blank", ethernet, "", intel_block_with("\r\r"), clean_i219,
     1, ""},
    {"a line in the block that is no entry: a merge separator", ethernet, "", intel_block_with("======="),
     failed(db + ":3: not an entry, a comment or a blank line"), 0, ""},
    {"a line in the block that is no entry: a merge marker", ethernet, "", intel_block_with("<<<<<<< local"),
     failed(db + ":3: not an entry, a comment or a blank line"), 0, ""},
    {"a device line that lost its tab", ethernet, "",
     db_with("\t1520  I350\n15bc  Ethernet Connection (7) I219-V\n\t1521  I350\n"), failed(db + ":3: vendor 15bc out of order"), 0, ""},
    {"a local block on top", ethernet, "", "8086  Local\n\t15bc  Local name\n" + database,
     failed(db + ":4: vendor 8086 listed twice"), 0, ""},
    {"a 200 KB line", ethernet, "", intel_block_with("# " + std::string(200000, 'x')), failed(db + ":3: longer than 1022 bytes"), 0, ""},
    {"a line just short enough", ethernet, "", intel_block_with("# " + std::string(1020, 'x')), clean_i219, 1, ""},
    {"the database is a FIFO", ethernet, "rm \"$DB\"; mkfifo \"$DB\"", database, failed(db + ": not a regular file"), 0, ""},
    {"the database is /dev/zero", ethernet, "rm \"$DB\"; ln -s /dev/zero \"$DB\"", database,
     failed(db + ": not a regular file"), 0, ""},
    {"a reserved block before the classes", ethernet, "",
     db_with("\t15bc  Ethernet Connection (7) I219-V\nX future use\n\t15bc  Not the name\n\t\tnested\n"), clean_i219,
     1, ""},
    {"a reserved block at the end", ethernet, "", database + "R 1\n\t\tnested\n", clean_i219, 1, ""},
    {"generic subsystems", ethernet, "", db_with("\t15bc  Ethernet Connection (7) I219-V\nS 8086\n\t0001  Generic\n"),
     clean_i219, 1, ""},
    {"a generic subsystem that names the model", dell_i219, "",
     "1028  Dell\nS 1028\n\t0001  Wireless-AC 9462 generic subsystem\n" + database,
     verbose_listing + "#1: " + i219 + " (Wireless-AC 9462 generic subsystem)\nBlacklisted device (Intel, 9462) detected.\n0", 0, ""},
    {"one blank or a tab between the ids and the names", ethernet, "",
     "8086\tIntel Corporation\n\t15bc Ethernet Connection (7) I219-V\n\t\t17aa\t2292 \t ThinkPad\nC 02 Network\n",
     verbose_listing + "#1: " + i219 + " (ThinkPad)\nSuccess\n1", 1, ""},
    {"a NUL byte in a reserved block", ethernet, "", database + std::string("R 1\n\tx\0y\n", 10),
     failed(db + ":10: holds a NUL byte"), 0, ""},
    {"a line too long in a reserved block", ethernet, "", database + "R 1\n\t" + std::string(1022, 'x') + "\n",
     failed(db + ":10: longer than 1022 bytes"), 0, ""},
    {"vendor block without devices", ethernet, "", "8086  Intel Corporation\n8087  Next\n" + classes,
     verbose_listing + "#1: Intel Corporation Device 15bc\nSuccess\n1", 1, ""},
    {"a needed name that is not UTF-8", ethernet, "", db_with("\t15bc  Caf\xe9\n"), failed(db + ":2: name is not UTF-8"), 0, ""},
    {"a needed subsystem name that is not UTF-8", wifi_9462, "",
     db_with("\t06f0  Comet Lake PCH CNVi WiFi\n\t\t8086 02a4  Wireless-AC \xed\xa0\x80\n"), failed(db + ":3: name is not UTF-8"), 0, ""},
    {"an unneeded name that is not UTF-8", ethernet, "",
     db_with("\t1520  Caf\xe9\n\t15bc  Ethernet Connection (7) I219-V\n"), clean_i219, 1, ""},
    {"name too long for the buffer", ethernet, "", db_with("\t15bc  " + std::string(494, 'x') + "\n"),
     failed("/sys/devices/pci0000:00/0000:00:1f.6: its description is longer than 511 characters"), 0, ""},
    {"name that just fits the buffer", ethernet, "", db_with("\t15bc  " + std::string(493, 'x') + "\n"),
     verbose_listing + "#1: Intel Corporation " + std::string(493, 'x') + "\nSuccess\n1", 1, ""},
    {"the database opened as standard input", ethernet, "", database, clean_i219, 1, "<&-"},
    // standard output
    {"standard output closed, clean", ethernet, "", database, "", 1, ">&-"},
    {"standard output closed, blacklisted", wifi_9462, "", database, "", 0, ">&-"},
    {"standard output full, clean", ethernet, "", database, "", 1, ">/dev/full"},
    {"standard output full, blacklisted", wifi_9462, "", database, "", 0, ">/dev/full"},
};

TEST(FaultTable, EveryFaultGetsItsAnswer) {
    // The checks are EXPECT rather than ASSERT, so one wrong row does not hide those after it, and
    // each names its row. The time limit matters most for the rows with a FIFO, where a plain open
    // waits for a writer, and with /dev/zero, which has no end.
    for (const Fault& f : faults) {
        // Nothing may hang: a run that does not end is killed and fails the row.
        CommandResult got = run(f.devices, f.tweak, f.database, f.redirect, "timeout -s KILL 10");
        EXPECT_EQ(got.output, f.output) << f.fault;
        EXPECT_EQ(got.status, f.status) << f.fault;
    }
}

// Runs the program over the Intel Ethernet fixture with a second database at
// the first of its paths ("" none there; see in_fake_system.sh), each case
// after its tweak and behind its wrapper, and compares the whole answer.
struct FirstDatabase {
    const char* what;
    std::string first, tweak, wrapper, output;
};
void expect_first_database_cases(const std::vector<FirstDatabase>& cases) {
    for (const FirstDatabase& c : cases) {
        std::string options = c.first.empty() ? "" : "--first-database '" + c.first + "'";
        CommandResult got = run_command(run_line(ethernet, database, c.tweak, "timeout -s KILL 10 " + c.wrapper,
                                                 ADAPTER_CHECK, options));
        EXPECT_EQ(got.output, c.output) << c.what;
        EXPECT_EQ(got.status, c.output.back() - '0') << c.what;
    }
}
std::string first_database() {
    const std::string first = scratch("first.ids");
    std::ofstream(first, std::ios::binary) << db_with("\t15bc  First database's name\n");
    return first;
}
const std::string first_name = verbose_listing + "#1: Intel Corporation First database's name\nSuccess\n1";

// Only a database that is not there makes way for the next of the program's
// paths; the first one that is there is the one read.
TEST(FaultTable, TheFirstDatabaseOnThePathsDecides) {
    const std::string first = first_database();
    expect_first_database_cases({
        {"two databases: the first wins", first, "", "", first_name},
        {"the first not there", "", "", "", clean_i219},
        {"the first path's folder a file", "notdir", "", "", clean_i219},
        {"the first a symlink loop", "loop", "", "", failed(first_db + ": Too many levels of symbolic links")},
        {"the first a FIFO", first, "rm \"$FIRST\"; mkfifo \"$FIRST\"", "", failed(first_db + ": not a regular file")},
        {"the first damaged", first, "printf \"\\t\\t\\tbroken\\n\" >>\"$FIRST\"", "",
         failed(first_db + ":5: not an entry, a comment or a blank line")},
    });
}

// The database is read with the rights of whoever runs the program: one that
// this user may not read is a failure, not a reason to read the next. The
// program runs without the capabilities that let root read any file, so the
// file's own mode decides; no second user is needed, which only root could
// become, and which an emulator would have to open the program as.
TEST(FaultTable, TheFirstDatabaseIsReadWithTheUsersRights) {
    const std::string first = first_database();
    const std::string without_rights = SETPRIV " --inh-caps=-all --bounding-set=-all";
    expect_first_database_cases({
        {"the first read by a user who may", first, "", without_rights, first_name},
        {"the first not readable by the user", first, "chmod 000 \"$FIRST\"", without_rights,
         failed(first_db + ": Permission denied")},
    });
}

// A write that fails leaves the verdict in the exit status: a full disk (the
// file size limit) as much as a closed or full output.
TEST(FaultTable, AFileSizeLimitDoesNotChangeTheExitStatus) {
    const std::string out = scratch("limited.out");
    // Both verdicts are tried, because a status that came from the failed write instead of the
    // scan could match one of them by chance.
    for (const auto& [devices, status] : {std::pair{ethernet, 1}, std::pair{wifi_9462, 0}}) {
        // A limit of 0 makes the first byte written to a regular file fail. It does not apply to
        // pipes, hence the redirection to a file. Going over it also raises SIGXFSZ, which ends a
        // process by default, so the program has to outlive the signal to give its verdict.
        CommandResult got = run_command(run_line(devices, database, "", "timeout -s KILL 10 " PRLIMIT " --fsize=0") +
                                        " >'" + out + "'");
        EXPECT_EQ(got.status, status);
    }
}

// A reader that leaves before the answer is written does not change it.
TEST(FaultTable, AReaderThatLeavesDoesNotChangeTheExitStatus) {
    for (const auto& [devices, status] : {std::pair{ethernet, "1"}, std::pair{wifi_9462, "0"}}) {
        // The sleep lets `true` exit first, so the program writes to a pipe that has no reader.
        // The pipeline's own status would be that of `true`, so the program's is printed instead,
        // on descriptor 3, which was joined to the captured output outside the pipe.
        CommandResult got = run_command("{ (sleep 0.2; " + run_line(devices, database) +
                                        "; echo $? >&3) | true; } 3>&1");
        EXPECT_EQ(got.output, std::string(status) + "\n");
    }
}

// A bus that changes while it is read (SR-IOV, Thunderbolt, hot-plug): the
// kernel makes a function's folder and attributes, then its bus link, and
// takes them away in the other order. A function that comes and goes every
// 10 ms leaves every one of 300 scans whole, with it or without it.
TEST(FaultTable, ABusThatChangesIsReadAgain) {
    const std::string changer = scratch("changer.sh");
    std::ofstream(changer, std::ios::binary) << "exec " << program_command(BUS_CHANGER) << " \"$SYS\" 0000:00:10.1 10\n";
    const std::string records = scratch("changing.umockdev"), db = scratch("changing.ids");
    std::ofstream(records, std::ios::binary) << ethernet;
    std::ofstream(db, std::ios::binary) << database;
    // Each run's output, then its exit status, each closed by a record separator.
    const std::string runs = "for i in $(seq 300); do " + program_command(ADAPTER_CHECK) +
                             " /v; printf \"\\036%d\\036\" $?; done";
    CommandResult got = run_command(in_fake_system("--records '" + records + "' --database '" + db +
                                                       "' --background '" + changer + "'",
                                                   "sh -c '" + [&] {
                                                       std::string quoted;
                                                       for (char c : runs) quoted += c == '\'' ? "'\\''" : std::string(1, c);
                                                       return quoted;
                                                   }() + "'"));
    const std::string without = clean_i219,
                      with = verbose_listing + "#1: Intel Corporation I350 Ethernet Controller Virtual Function\n#2: " + i219 +
                             "\nSuccess\n1";
    std::size_t seen_with = 0, seen_without = 0, scans = 0;
    for (std::size_t at = 0; at < got.output.size(); ++scans) {
        std::size_t end = got.output.find('\036', at), status_end = got.output.find('\036', end + 1);
        ASSERT_NE(status_end, std::string::npos) << got.output.substr(at);
        std::string output = got.output.substr(at, end - at), status = got.output.substr(end + 1, status_end - end - 1);
        EXPECT_TRUE(output == with || output == without) << output;
        EXPECT_EQ(status, "1") << output;
        seen_with += output == with;
        seen_without += output == without;
        at = status_end + 1;
    }
    EXPECT_EQ(scans, 300u);
    EXPECT_EQ(seen_with + seen_without, 300u);
    EXPECT_GT(seen_with, 0u) << "the function was never seen: nothing changed";
    EXPECT_GT(seen_without, 0u) << "the function was always seen: nothing changed";
}

// SR-IOV hosts have hundreds of network functions: all are examined, in address
// order, and the database is opened once.
TEST(FaultTable, HundredsOfAdaptersAreAllExamined) {
    std::string devices;
    std::string expected = verbose_listing;
    const int count = 300;
    for (int i = 0; i < count; ++i) {
        char address[16], other[16];
        std::snprintf(address, sizeof address, "0000:%02x:%02x.%x", 0x40 + i / 64, i / 8 % 8, i % 8);
        std::snprintf(other, sizeof other, "0000:%02x:%02x.%x", 0x10 + i / 64, i / 8 % 8, i % 8);
        devices += pci(address, "0x020000\\n", "0x8086\\n", "0x1520\\n");
        devices += pci(other, "0x010802\\n", "0x8086\\n", "0x0953\\n");  // storage
        expected += "#" + std::to_string(i + 1) +
                    ": Intel Corporation I350 Ethernet Controller Virtual Function\n";
    }
    expected += "Success\n1";
    // Each attribute file is closed once read: 16 descriptors are plenty.
    CommandResult got = run(devices, "", database, "", PRLIMIT " --nofile=16");
    EXPECT_EQ(got.output, expected);
    EXPECT_EQ(got.status, 1);

#ifdef STRACE
    std::string log = scratch("strace.log");
    got = run(devices, "", database, "", std::string(STRACE) + " -f -e trace=openat -o " + log);
    EXPECT_EQ(got.output, expected);
    std::ifstream in(log);
    int opens = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find("pci.ids") != std::string::npos && line.find("ENOENT") == std::string::npos) ++opens;
    }
    EXPECT_EQ(opens, 1);

    // Each function folder is listed in one call and closed with its
    // attributes in one; a few calls more list the bus, and the roots. The
    // descriptors that the test's own parents left open are closed first: a
    // number held among the run's breaks its runs, each closed apart.
    std::string counts = scratch("strace.counts");
    const std::string own_only =
        "bash -c 'for fd in $(ls /proc/$$/fd); do [ \"$fd\" -le 2 ] || eval \"exec $fd>&-\"; done; exec \"$@\"' bash ";
    got = run(devices, "", database, "", own_only + STRACE + " -f -c -o " + counts);
    EXPECT_EQ(got.output, expected);
    std::map<std::string, long> calls;
    std::ifstream summary(counts);
    for (std::string line; std::getline(summary, line);) {
        std::istringstream row(line);
        std::vector<std::string> words{std::istream_iterator<std::string>(row), {}};
        if (words.size() >= 5 && std::isdigit(static_cast<unsigned char>(words[3][0]))) {
            calls[words.back()] = std::stol(words[3]);
        }
    }
    const long folders = 2 * count;
    EXPECT_LE(calls["getdents64"], folders + 10);
    EXPECT_LE(calls["close"] + calls["close_range"], folders + 10);
    EXPECT_LE(calls["openat"] + calls["open"], 2 * folders + 4 * count + 10);
#endif
}

#ifdef VALGRIND
// No memory error and no leak on the main paths. The statically linked C++
// runtime keeps its emergency exception pool to the end, reachable: not a leak.
TEST(FaultTable, CleanUnderValgrind) {
    const std::string memcheck = std::string(VALGRIND) +
                                 " -q --error-exitcode=99 --leak-check=full"
                                 " --show-leak-kinds=definite,indirect,possible"
                                 " --errors-for-leak-kinds=definite,indirect,possible";
    const Fault cases[] = {
        {"clean", ethernet, "", database, clean_i219, 1, ""},
        {"blacklisted", ethernet + wifi_9462, "", database,
         verbose_listing + "#1: Intel Corporation Comet Lake PCH CNVi WiFi (Wireless-AC 9462)\n"
                   "Blacklisted device (Intel, 9462) detected.\n0", 0, ""},
        {"open failed", pci("0000:00:1f.6", "0x02\\n"), "", database,
         failed("/sys/devices/pci0000:00/0000:00:1f.6/class: not 0x and 6 hex digits"), 0, ""},
        {"no database", ethernet, "", std::nullopt,
         failed(every_db() + ": no PCI ID database"), 0, ""},
    };
    for (const Fault& f : cases) {
        CommandResult got = run(f.devices, f.tweak, f.database, "", memcheck, MEMCHECK_PROGRAM);
        EXPECT_EQ(got.output, f.output) << f.fault;
        EXPECT_EQ(got.status, f.status) << f.fault;
    }
}
#endif

}  // namespace
