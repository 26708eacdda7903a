// The frame loop of every dialog (message boxes, help viewer, brain editor, stored-world dialog),
// written once:
//   CheckQuit → SnapshotScene → frame() → PresentWithCursor → Idle, until frame() has a result.
// frame() is the middle of one frame: it updates the dialog's window (UpdateWindow or
// ModalWindow::Update), draws its looks into frameImage and makes the dialog's tests (results,
// keys, clicks). It returns std::optional<Result>: a value ends the loop at once, without
// presenting that frame; std::nullopt presents the frame and runs the next one.
//
// Persistent drawing belongs in sceneImage (SnapshotScene copies it into frameImage each frame);
// what frame() draws into frameImage lasts one frame. A closed window raises gfx::QuitRequest
// before the next frame, so make everything the dialog must undo an RAII object
// (SceneSaveUnder, ModalWindow).
//
//   int answer = gui::RunDialogFrames(context, cursorSet, [&]() -> std::optional<int> {
//       modal.Update();
//       if (modal.State().pressedButton == 1) return 1;
//       return std::nullopt;
//   });
#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "gfx/Display.h"
#include "gfx/GraphicsContext.h"
#include "gfx/ImageSet.h"
#include "gfx/Mouse.h"
#include "gfx/Quit.h"

namespace gui {

template <class Frame>
auto RunDialogFrames(gfx::GraphicsContext& context, const gfx::ImageSet& cursorSet, Frame&& frame) ->
    typename std::invoke_result_t<Frame&>::value_type {
    for (;;) {
        gfx::CheckQuit(context);
        gfx::SnapshotScene(context);
        if (auto result = frame()) return std::move(*result);
        gfx::PresentWithCursor(context, cursorSet, *context.frameImage);
        gfx::MachineOf(context).Idle();
    }
}

}  // namespace gui
