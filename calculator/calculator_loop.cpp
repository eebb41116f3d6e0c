// The calculator loop. Each step of a pass records its number as the place that an error report names.
#include "calculator/calculator_loop.h"

#include "calculator/wind_chill.h"
#include "console/line_input.h"
#include "console/print_items.h"
#include "errors/errors.h"

namespace chill {
namespace {

// Draws the calculator's screen, asks for two numbers, shows the result and repeats. RunPass is
// one pass as a fixed script of numbered steps, and its last step turns the answer into exitFlag.
// CalculatorLoop tests that flag before each pass, so the flag is the only link between the answer
// and the end of the program.
constexpr int kYellow = 14;
constexpr int kLightCyan = 11;
constexpr int kBrightWhite = 15;
constexpr int kLightGreen = 10;

void RunPass(ProgramIo& io, CalculatorVariables& v) {
    TextScreen& screen = io.screen;
    // The comma operator finishes step(n) before the action to its right starts, so an error
    // raised in that action is reported at n. Renumbering steps changes what error reports say.
    auto step = [](std::uint16_t number) { SetErrorPlace(number); };
    ScreenOutput& output = io.output;
    auto endLine = [&](FixedText text) { PrintText(output, text, Separator::LineEnd); };
    // The semicolon lets the next item continue the line: steps 19 to 21 build one line from text,
    // number and text.
    auto keep = [&](FixedText text) { PrintText(output, text, Separator::Semicolon); };

    step(1), screen.ClearScreen();
    step(2), screen.SelectScreenMode(0);
    step(3), screen.MoveCursor(3, 25);
    step(4), screen.SetColour(kYellow);
    step(5), endLine(kMakerName);
    step(6), endLine("");
    step(7), screen.MoveCursor(4, 26);
    step(8), screen.SetColour(kYellow);
    step(9), endLine(kMakerAddress);
    step(10), screen.MoveCursor(6, 30);
    step(11), screen.SetColour(kLightCyan);
    step(12), endLine("Wind-Chill Calculator");
    step(13), endLine("");
    step(14), endLine("");
    step(15), endLine("");
    step(16), screen.SetColour(kBrightWhite);
    step(17), InputWholeNumber(io, "      Please enter the present wind velocity", v.windVelocity);
    step(18), endLine("");
    step(19), keep("      The wind velocity is ");
    step(20), PrintWholeNumber(output, v.windVelocity, Separator::Semicolon);
    step(21), endLine(" miles per hour.");
    step(22), endLine("");
    step(23), InputWholeNumber(io, "      Please enter the present temperature in degrees Farenheit", v.temperature);
    step(24), endLine("");
    step(25), keep("      The present temperature is ");
    step(26), PrintWholeNumber(output, v.temperature, Separator::Semicolon);
    step(27), endLine(" degrees Farenheit.");
    step(28), endLine("");
    // Nothing in this pass checks the velocity earlier, so a negative one raises its error only
    // here, after both entries. For example, velocity 15 and temperature 20 give about -4.43,
    // stored as -4.
    step(29), v.windChill = computeWindChill(v.windVelocity, v.temperature);
    step(30), endLine("");
    step(31), endLine("");
    step(32), screen.SetColour(kLightGreen);
    step(33), keep("            The windchill temperature is ");
    step(34), PrintWholeNumber(output, v.windChill, Separator::Semicolon);
    step(35), endLine(" degrees Farenheit.");
    step(36), endLine("");
    step(37), screen.SetColour(kBrightWhite);
    step(38), endLine("           (Based upon formulas of the National Weather Service)");
    step(39), endLine("");
    step(40), InputText(io, "                         (R)un again, or (E)xit", v.answer);
    // Only exactly one letter R or r runs again; an empty answer or "run" sets the flag to 1.
    step(41), v.exitFlag = (v.answer == "R" || v.answer == "r") ? 0 : 1;
}

}  // namespace

void CalculatorLoop(ProgramIo& io, CalculatorVariables& variables) {
    for (;;) {
        // Clears the 41 left by the previous pass, so that nothing between passes is reported at
        // that step.
        SetErrorPlace(0);
        if (variables.exitFlag == 1) NormalEnd();
        RunPass(io, variables);
    }
}

void RunCalculator(ProgramIo& io) {
    // Made once, outside the loop, so values carry over between passes; exitFlag starts at 0,
    // which lets the first pass run.
    CalculatorVariables variables;
    CalculatorLoop(io, variables);
}

}  // namespace chill
