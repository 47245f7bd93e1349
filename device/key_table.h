// Every key the program can be given, once: its virtual key, the names input scripts give it
// (the first is the one the recorder writes; none: scripts cannot name it), the SDL keycodes and
// the DOM key codes (KeyboardEvent.code) that mean it. Two of a kind mean the same key: the keypad's
// Enter is Return and its digits are the digits, wherever they are pressed. The script reader and
// the recorder, the window (device/sdl) and the page (its map is written from this table with the
// browser build) all read this one list; a key missing here is a key no device passes on.
//
// KEY(virtual key, script name, other script name, SDL keycode, other SDL keycode, DOM code,
//     other DOM code); 0 and nullptr stand for none. The SDL names are only tokens here: the
// macro's user decides what they mean, so this header needs no SDL.
#pragma once

#define NUBILO_KEY_TABLE(KEY) \
    KEY('A', "a", nullptr, SDLK_a, 0, "KeyA", nullptr) \
    KEY('B', "b", nullptr, SDLK_b, 0, "KeyB", nullptr) \
    KEY('C', "c", nullptr, SDLK_c, 0, "KeyC", nullptr) \
    KEY('D', "d", nullptr, SDLK_d, 0, "KeyD", nullptr) \
    KEY('E', "e", nullptr, SDLK_e, 0, "KeyE", nullptr) \
    KEY('F', "f", nullptr, SDLK_f, 0, "KeyF", nullptr) \
    KEY('G', "g", nullptr, SDLK_g, 0, "KeyG", nullptr) \
    KEY('H', "h", nullptr, SDLK_h, 0, "KeyH", nullptr) \
    KEY('I', "i", nullptr, SDLK_i, 0, "KeyI", nullptr) \
    KEY('J', "j", nullptr, SDLK_j, 0, "KeyJ", nullptr) \
    KEY('K', "k", nullptr, SDLK_k, 0, "KeyK", nullptr) \
    KEY('L', "l", nullptr, SDLK_l, 0, "KeyL", nullptr) \
    KEY('M', "m", nullptr, SDLK_m, 0, "KeyM", nullptr) \
    KEY('N', "n", nullptr, SDLK_n, 0, "KeyN", nullptr) \
    KEY('O', "o", nullptr, SDLK_o, 0, "KeyO", nullptr) \
    KEY('P', "p", nullptr, SDLK_p, 0, "KeyP", nullptr) \
    KEY('Q', "q", nullptr, SDLK_q, 0, "KeyQ", nullptr) \
    KEY('R', "r", nullptr, SDLK_r, 0, "KeyR", nullptr) \
    KEY('S', "s", nullptr, SDLK_s, 0, "KeyS", nullptr) \
    KEY('T', "t", nullptr, SDLK_t, 0, "KeyT", nullptr) \
    KEY('U', "u", nullptr, SDLK_u, 0, "KeyU", nullptr) \
    KEY('V', "v", nullptr, SDLK_v, 0, "KeyV", nullptr) \
    KEY('W', "w", nullptr, SDLK_w, 0, "KeyW", nullptr) \
    KEY('X', "x", nullptr, SDLK_x, 0, "KeyX", nullptr) \
    KEY('Y', "y", nullptr, SDLK_y, 0, "KeyY", nullptr) \
    KEY('Z', "z", nullptr, SDLK_z, 0, "KeyZ", nullptr) \
    KEY('0', "0", nullptr, SDLK_0, SDLK_KP_0, "Digit0", "Numpad0") \
    KEY('1', "1", nullptr, SDLK_1, SDLK_KP_1, "Digit1", "Numpad1") \
    KEY('2', "2", nullptr, SDLK_2, SDLK_KP_2, "Digit2", "Numpad2") \
    KEY('3', "3", nullptr, SDLK_3, SDLK_KP_3, "Digit3", "Numpad3") \
    KEY('4', "4", nullptr, SDLK_4, SDLK_KP_4, "Digit4", "Numpad4") \
    KEY('5', "5", nullptr, SDLK_5, SDLK_KP_5, "Digit5", "Numpad5") \
    KEY('6', "6", nullptr, SDLK_6, SDLK_KP_6, "Digit6", "Numpad6") \
    KEY('7', "7", nullptr, SDLK_7, SDLK_KP_7, "Digit7", "Numpad7") \
    KEY('8', "8", nullptr, SDLK_8, SDLK_KP_8, "Digit8", "Numpad8") \
    KEY('9', "9", nullptr, SDLK_9, SDLK_KP_9, "Digit9", "Numpad9") \
    KEY(VK_F1, "f1", nullptr, SDLK_F1, 0, "F1", nullptr) \
    KEY(VK_F1 + 1, "f2", nullptr, SDLK_F2, 0, "F2", nullptr) \
    KEY(VK_F1 + 2, "f3", nullptr, SDLK_F3, 0, "F3", nullptr) \
    KEY(VK_F1 + 3, "f4", nullptr, SDLK_F4, 0, "F4", nullptr) \
    KEY(VK_F1 + 4, "f5", nullptr, SDLK_F5, 0, "F5", nullptr) \
    KEY(VK_F1 + 5, "f6", nullptr, SDLK_F6, 0, "F6", nullptr) \
    KEY(VK_F1 + 6, "f7", nullptr, SDLK_F7, 0, "F7", nullptr) \
    KEY(VK_F1 + 7, "f8", nullptr, SDLK_F8, 0, "F8", nullptr) \
    KEY(VK_F1 + 8, "f9", nullptr, SDLK_F9, 0, "F9", nullptr) \
    KEY(VK_F1 + 9, "f10", nullptr, SDLK_F10, 0, "F10", nullptr) \
    KEY(VK_F1 + 10, "f11", nullptr, SDLK_F11, 0, "F11", nullptr) \
    KEY(VK_F12, "f12", nullptr, SDLK_F12, 0, "F12", nullptr) \
    KEY(VK_ESCAPE, "escape", "esc", SDLK_ESCAPE, 0, "Escape", nullptr) \
    KEY(VK_RETURN, "return", "enter", SDLK_RETURN, SDLK_KP_ENTER, "Enter", "NumpadEnter") \
    KEY(VK_SPACE, "space", nullptr, SDLK_SPACE, 0, "Space", nullptr) \
    KEY(VK_CONTROL, nullptr, nullptr, SDLK_LCTRL, SDLK_RCTRL, "ControlLeft", "ControlRight") \
    KEY(VK_SHIFT, nullptr, nullptr, SDLK_LSHIFT, SDLK_RSHIFT, "ShiftLeft", "ShiftRight") \
    KEY(VK_MENU, nullptr, nullptr, SDLK_LALT, SDLK_RALT, "AltLeft", "AltRight")
