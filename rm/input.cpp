/*
 * Turns window messages into held-key flags and summed mouse motion, then spends both on the
 * camera once per rendered frame. Messages only record state, apart from pause and close, which
 * act at once. Several mouse messages between two frames therefore add up to one turn, while a
 * held key moves the camera again in every frame.
 */
#include "rm/input.h"

#include "rm/render_context.h"
#include "scenes/scene_framework.h"

InputStateRecord InputState = {{}, 0, 0, -1, -1};

static const int KeyCount = sizeof InputState.keys / sizeof InputState.keys[0];
static const int KeyQ = 'Q';
static const int KeyA = 'A';
static const int KeyR = 'R';

// Adds the distance from the reference point to the pending motion. In a window, samples at x =
// 100, 104 and 109 add 0, 4 and 5, because the reference follows the mouse.
static void TakeMouseSample(LPARAM lParam) {
  int x = LOWORD(static_cast<std::uintptr_t>(lParam));
  int y = HIWORD(static_cast<std::uintptr_t>(lParam));
  // The first sample only fixes the reference point.
  if (InputState.lastMouseX == -1) InputState.lastMouseX = x;
  if (InputState.lastMouseY == -1) InputState.lastMouseY = y;
  InputState.mouseDeltaX += x - InputState.lastMouseX;
  InputState.mouseDeltaY += y - InputState.lastMouseY;
  if (RenderContext.fullScreen == 1) {
    // The cursor goes back to the reference point, so every sample is motion from there.
    SetCursorPos(InputState.lastMouseX, InputState.lastMouseY);
  } else {
    InputState.lastMouseX = x;
    InputState.lastMouseY = y;
  }
}

int HandleInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      // Pause stops rendering until another key is pressed; Escape leaves the paused state alone
      // and asks the window to close.
      if (wParam == VK_PAUSE) {
        RenderContext.paused = 1;
      } else if (wParam == VK_ESCAPE) {
        PostMessageA(window, WM_CLOSE, 0, 0);
      } else {
        RenderContext.paused = 0;
      }
      // The bound keeps a key code of 256 or more from writing past the array.
      if (wParam < static_cast<WPARAM>(KeyCount)) InputState.keys[wParam] = 1;
      return 1;
    case WM_KEYUP:
      if (wParam < static_cast<WPARAM>(KeyCount)) InputState.keys[wParam] = 0;
      return 1;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      TakeMouseSample(lParam);
      return 1;
    default:
      return 0;
  }
}

// Adding the pixel motion to the homogeneous screen point, without dividing by w, moves the
// point by motion / S in camera space whatever its depth; S is half the larger viewport side.
static void TurnCameraByMouse() {
  D3DVECTOR direction = {0.0f, 0.0f, 0.0f};
  D3DVECTOR unusedUp = {0.0f, 0.0f, 0.0f};
  RenderContext.cameraFrame->GetOrientation(RenderContext.sceneFrame, &direction, &unusedUp);
  D3DRMVECTOR4D screen = {0.0f, 0.0f, 0.0f, 0.0f};
  RenderContext.viewport->Transform(&screen, &direction);
  // With a viewport 640 wide and 480 high, S is 320, so 32 pixels of motion add 0.1 to x. The
  // pending motion is cleared once used, or it would turn the camera again next frame.
  screen.x = static_cast<D3DVALUE>(InputState.mouseDeltaX) + screen.x;
  InputState.mouseDeltaX = 0;
  screen.y = static_cast<D3DVALUE>(InputState.mouseDeltaY) + screen.y;
  InputState.mouseDeltaY = 0;
  D3DVECTOR turned = {0.0f, 0.0f, 0.0f};
  RenderContext.viewport->InverseTransform(&turned, &screen);
  // The recorded up vector, not the camera's current one, so the camera never rolls.
  RenderContext.cameraFrame->SetOrientation(RenderContext.sceneFrame, turned.x, turned.y, turned.z, cameraUp.x,
                                            cameraUp.y, cameraUp.z);
}

static void MoveCameraByKeys() {
  D3DVALUE x = 0.0f, y = 0.0f, z = 0.0f;
  if (InputState.keys[VK_UP]) z = 1.0f;
  if (InputState.keys[VK_DOWN]) z = -1.0f;
  if (InputState.keys[KeyQ]) y = 1.0f;
  if (InputState.keys[KeyA]) y = -1.0f;
  if (InputState.keys[VK_RIGHT]) x = 1.0f;
  if (InputState.keys[VK_LEFT]) x = -1.0f;
  if (InputState.keys[VK_SHIFT]) {
    x = 2.0f * x;
    y = 2.0f * y;
  }
  // Combining before the frame's present transform moves the camera along its own axes, not the
  // scene's. The step is per frame, so speed follows the frame rate.
  RenderContext.cameraFrame->AddTranslation(D3DRMCOMBINE_BEFORE, x, y, z);
}

// The comparison with SceneId stops a held key from rebuilding its own scene in every frame.
// SceneId changes before BuildScene, which reads it to choose what to build.
static void SwitchSceneOnKey(int key, int scene) {
  if (!InputState.keys[key] || SceneId == scene) return;
  DestroyScene();
  SceneId = scene;
  BuildScene();
}

void ApplyCameraInput() {
  if (InputState.mouseDeltaX != 0 || InputState.mouseDeltaY != 0) TurnCameraByMouse();
  MoveCameraByKeys();
  // Coming after the turn and the move, this overrides both for the frame and repeats the starting
  // placement.
  if (InputState.keys[KeyR]) {
    RenderContext.cameraFrame->SetPosition(RenderContext.sceneFrame, 0.0f, 0.0f, -50.0f);
    RenderContext.cameraFrame->LookAt(RenderContext.sceneFrame, nullptr, D3DRMCONSTRAIN_Z);
  }
  SwitchSceneOnKey('1', 0);
  SwitchSceneOnKey('2', 1);
  SwitchSceneOnKey('3', 2);
  SwitchSceneOnKey('4', 3);
}
