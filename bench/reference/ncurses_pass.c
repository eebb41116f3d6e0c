/* Benchmark reference: one whole pass of the calculator's screen drawn with ncurses in the same steps as the
 * program: the screen cleared, the banner in its colours, each prompt, the typed keys echoed one by one, the echo of
 * the entries, the result and the run-again prompt, then the line end that scrolls the text window (rows 1 to 24).
 * The numbers shown are those of the benchmark's pass (15, 20, result -4). */
#include <curses.h>
#include <string.h>

enum { kYellow = 1, kLightCyan, kBrightWhite, kLightGreen };

/* A text and a line end, as the program prints a line. */
static void EndLine(const char* text) {
    addstr(text);
    addch('\n');
}

/* Reads one entry, echoing each typed character as it comes; Enter ends it. */
static void ReadEntry(char* entry, size_t size) {
    size_t length = 0;
    refresh();
    for (;;) {
        const int key = getch();
        if (key == '\r' || key == '\n' || key == KEY_ENTER || key == ERR) break;
        if (key >= ' ' && key < 0x7f && length + 1 < size) {
            entry[length++] = (char)key;
            addch((chtype)key);
            refresh();
        }
    }
    entry[length] = '\0';
    addch('\n');
}

int main(void) {
    char velocity[256];
    char temperature[256];
    char answer[256];
    initscr();
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    start_color();
    /* The bright colours of the 16-colour palette: yellow, cyan, white and green on black. */
    init_pair(kYellow, 11, COLOR_BLACK);
    init_pair(kLightCyan, 14, COLOR_BLACK);
    init_pair(kBrightWhite, 15, COLOR_BLACK);
    init_pair(kLightGreen, 10, COLOR_BLACK);
    scrollok(stdscr, TRUE);
    setscrreg(0, 23);

    clear();
    attrset(COLOR_PAIR(kYellow));
    mvaddstr(2, 24, "Frostline Weather Instruments Co");
    addch('\n');
    addch('\n');
    mvaddstr(3, 25, "1200 Harbor Road, Eastvale, ME");
    addch('\n');
    attrset(COLOR_PAIR(kLightCyan));
    mvaddstr(5, 29, "Wind-Chill Calculator");
    addch('\n');
    EndLine("");
    EndLine("");
    EndLine("");
    attrset(COLOR_PAIR(kBrightWhite));
    addstr("      Please enter the present wind velocity? ");
    ReadEntry(velocity, sizeof velocity);
    EndLine("");
    addstr("      The wind velocity is ");
    printw(" %s ", velocity);
    EndLine(" miles per hour.");
    EndLine("");
    addstr("      Please enter the present temperature in degrees Farenheit? ");
    ReadEntry(temperature, sizeof temperature);
    EndLine("");
    addstr("      The present temperature is ");
    printw(" %s ", temperature);
    EndLine(" degrees Farenheit.");
    EndLine("");
    EndLine("");
    EndLine("");
    attrset(COLOR_PAIR(kLightGreen));
    addstr("            The windchill temperature is ");
    addstr("-4 ");
    EndLine(" degrees Farenheit.");
    EndLine("");
    attrset(COLOR_PAIR(kBrightWhite));
    EndLine("           (Based upon formulas of the National Weather Service)");
    EndLine("");
    addstr("                         (R)un again, or (E)xit? ");
    ReadEntry(answer, sizeof answer);
    refresh();
    endwin();
    return strcmp(answer, "r") == 0 || strcmp(answer, "R") == 0 ? 1 : 0;
}
