// The texts of `--help` and `--version`.
#include "calculator/about.h"

namespace chill {

const std::string_view kHelpText =
    "Usage: chill [OPTION]\n"
    "Full-screen wind-chill calculator for an 80 by 25 colour terminal.\n"
    "\n"
    "Each pass asks for the wind velocity (miles per hour) and the air temperature\n"
    "(degrees Fahrenheit) and shows the wind-chill temperature; the answer R or r\n"
    "runs another pass, any other answer ends the program. Enter (a carriage\n"
    "return) ends an entry; Ctrl-C ends the program.\n"
    "\n"
    "      --help     display this help and exit\n"
    "      --version  output version information and exit\n"
    "\n"
    "Every other argument is ignored. Standard input and output may be files or\n"
    "pipes; scripted input needs carriage returns:\n"
    "  printf '15\\r20\\rx\\r' | chill\n"
    "\n"
    "The exit status is 0 also after a reported error (read the output); 1 when the\n"
    "input, the output or the terminal failed, or the terminal cannot show the\n"
    "screen; 255 for a fatal system error. The manual page chill(1) says the rest.\n";

const std::string_view kWindowsHelpText =
    "Computes the wind-chill temperature on a full screen of 80 by 25 in colour.\n"
    "\n"
    "CHILL [/?]\n"
    "\n"
    "  /?         Shows this help (so do -h and --help).\n"
    "  --version  Shows the version and the licence.\n"
    "\n"
    "Each pass asks for the wind velocity (miles per hour) and the air temperature\n"
    "(degrees Fahrenheit) and shows the wind-chill temperature; the answer R or r\n"
    "runs another pass, any other answer ends the program. Enter ends an entry;\n"
    "Ctrl-C ends the program. Every other argument is ignored.\n"
    "\n"
    "Input and output may be redirected to files or pipes; the answers end with a\n"
    "carriage return, as each line of a file written by Notepad does:\n"
    "  chill < answers.txt > out.txt\n"
    "\n"
    "Exit codes (%ERRORLEVEL%):\n"
    "  0            A normal end, also after a reported error (read the output).\n"
    "  1            The input, the output or the console failed.\n"
    "  255          A fatal system error.\n"
    "  -1073741510  Ended by Ctrl-C or Ctrl-Break while the input is redirected,\n"
    "               or the console was closed (0xC000013A).\n";

const std::string_view kVersionText = "chill " CHILL_VERSION
                                      "\n"
                                      "Copyright (C) 2026 the chill developers.\n"
                                      "License MIT: <https://opensource.org/licenses/MIT>.\n"
                                      "This is free software: you are free to change and redistribute it.\n"
                                      "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace chill
