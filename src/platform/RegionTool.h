#pragma once

#include <QString>

#include <functional>
#include <optional>

// The desktop's screenshot tool in its interactive mode: the user drags a
// rectangle anywhere on the screen, or cancels.
class RegionTool {
public:
    // None when the tool ran to its end, whether or not the user chose an
    // area (the image file tells); otherwise why it could not run.
    using Done = std::function<void(const std::optional<QString> &failure)>;

    RegionTool() = default;
    RegionTool(const RegionTool &) = delete;
    RegionTool &operator=(const RegionTool &) = delete;
    virtual ~RegionTool() = default;

    // Lets the user select an area and writes it as a PNG image to
    // `imagePath`; a cancelled selection writes no file. `done` is called
    // exactly once, later, on the calling thread. One selection at a time.
    virtual void selectArea(const QString &imagePath, Done done) = 0;
};
