#pragma once

class QCoreApplication;

namespace spanwell {

// The command line of `spanwell`: -h/--help and -v/--version, and Qt's own
// options (-platform, -style, …). It is read twice. First before anything
// needs a window system: a request for help or the version is answered
// there (printed, and the process ends with status 0), so it works without
// a display. Then once the application object has taken Qt's own options:
// whatever is left must be one of ours, and no other word may follow (there
// is nothing to open), or the process ends with status 1 and names it.
void answerHelpAndVersion(int argc, char** argv);
void checkCommandLine(const QCoreApplication& app);

}  // namespace spanwell
