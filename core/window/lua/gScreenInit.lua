-- The window library: the vocabulary of every window script. Layout and message constants,
-- colours, the default-style stack, building windows from description tables, modal dialogs,
-- the message loop, movies, animation-script helpers and stubs. Runs once in each window
-- script, on top of the native functions the window script registers.

kHAlignLeft = 0
kHAlignCenter = 1
kHAlignRight = 2
kVAlignTop = 0
kVAlignCenter = 4
kVAlignBottom = 8
kNoWrap = 16
kPush = 0
kToggle = 1
kRadio = 2
kAllLayers = -1
kCenter = 80000
kMax = 160000
kDefault = 128
gDeferredCommand = nil
-- Set by every window a description makes; declared here so that a script guarding its
-- globals can read them before the first window.
gDialogWidth = 0
gDialogHeight = 0
kPushButtonAlignment = kHAlignCenter + kVAlignCenter
kRadioButtonAlignment = kHAlignLeft + kVAlignCenter
kToggleButtonAlignment = kHAlignCenter + kVAlignCenter

kGeneric = 0
kCloseWindow = kGeneric + 1
kDefaultAction = kCloseWindow + 1
kButtonPress = kDefaultAction + 1
kPressAnyKey = kButtonPress + 1
kQuitNow = kPressAnyKey + 1
kModalClosed = kQuitNow + 1
kTextEditChanged = kModalClosed + 1
kCommandOnly = kTextEditChanged + 1
kSliderValChanged = kCommandOnly + 1
kSliderMouseUp = kSliderValChanged + 1
kSliderPageUp = kSliderMouseUp + 1
kSliderPageDown = kSliderPageUp + 1
kLowMemoryWarning = kSliderPageDown + 1
kUserMessageBase = 1000

kCmdLine = "cmdline"
kLevel = "level"
kSubLevel = "sublevel"
kPause = "pause"
kMute = "mute"
kBreakNow = "breaknow"
kScore = "score"
kGameMode = "gamemode"
kGameOver = "gameover"
kRestartButton = "restartbutton"
kSystemMode = "systemmode"

gReturnValue = nil

kCheatMode = "cheatmode"
kComputerId = "computerid"
kInstallKey = "installkey"
kGameName = "gamename"
kGameVersion = "version"
kEncryptionKey = "encryptionkey"
kHiscoreLocalOnly = "hiscorelocal"
kHiscoreAnonymous = "hiscoreanon"

-- Calls f(...) as a call of its own from native code, with the handler given (or none): an
-- error or a stop for its time ends there, and what called it goes on. Answers as pcall does.
-- Kept here, as a script may write over the global.
local RunProtected = _RunProtected

idtable = {}
gParent = {}
gCurrentDefaultStyle = {}
gCurID = 100
gBeginGroup = 0

-- Colours and the parent list.

function Color(r, g, b, a)
    if not a then
        return { r / 255, g / 255, b / 255, 1 }
    end
    return { r / 255, g / 255, b / 255, a / 255 }
end

function FColor(r, g, b, a)
    return { r, g, b, a or 1 }
end

function Push(w)
    table.insert(gParent, 1, w)
end

function Pop()
    table.remove(gParent, 1)
end

-- Building windows from descriptions.

function Creating(typename, t)
end

-- Whatever the description does, raising included, its window stops being the parent when
-- it ends: the error goes on after the pop.
function DoWindow(t)
    t.beginGroup = gBeginGroup
    gBeginGroup = 0
    local depth = GenericCreate(t)
    local ok, failure = RunProtected(nil, MakeDialog, t)
    PopWindow(depth)
    if not ok then
        error(failure, 0)
    end
end

function MakeDialog(t)
    local style = gCurrentDefaultStyle
    if t.name and t.name ~= "" then
        SetWindowName(t.name)
    end
    for _, child in ipairs(t) do
        child()
    end
    -- Read back through a local: a script guarding its globals may refuse to read a nil one.
    local typeName = t.typename
    typename = typeName
    SetDefaultStyle(style)
    if typeName then
        PostCreate(t, typeName)
    end
end

function SetBeginGroup()
    gBeginGroup = 1
end

function BeginGroup()
    return function() SetBeginGroup() end
end

-- Style chains are bounded: a style that is its own ancestor would otherwise recurse until
-- the stack runs out.
local kMaxStyleDepth = 64

function GetTag(t, key, inherited)
    local seen = {}
    local depth = 0
    while true do
        if type(t) ~= "table" then
            return nil
        end
        if seen[t] or depth >= kMaxStyleDepth then
            DebugOut("GetTag: the style chain for " .. tostring(key) .. " loops or is too deep")
            return nil
        end
        seen[t] = true
        depth = depth + 1
        local value = t[key]
        if value ~= nil and value ~= false then
            return value
        end
        if not inherited then
            t = gCurrentDefaultStyle
            inherited = true
        elseif t.parent then
            t = t.parent
        else
            return nil
        end
    end
end

function SetDefaultStyle(s)
    gCurrentDefaultStyle = s
end

function SetStyle(s)
    return function() SetDefaultStyle(s) end
end

function AppendStyle(s)
    return function()
        s.parent = gCurrentDefaultStyle
        SetDefaultStyle(s)
    end
end

function ModifyStyle(s)
    return function()
        for k, v in pairs(s) do
            gCurrentDefaultStyle[k] = v
        end
    end
end

function PopStyle()
    return function()
        if gCurrentDefaultStyle.parent then
            SetDefaultStyle(gCurrentDefaultStyle.parent)
        end
    end
end

function SelectLayer(n)
    return function() DoSelectLayer(n) end
end

function Group(t)
    return function() MakeDialog(t) end
end

function FitToChildren()
    return function() DoFitToChildren() end
end

function SetFocus(name)
    RealSetFocus(name)
end

function SetDefault(x)
    return function() end
end

function DistributeX(n)
    divisor = n + 1
    d = {}
    for i = 1, n do
        d[i] = i / (n + 1) * gDialogWidth
    end
    return d
end

function DistributeY(n)
    local t = {}
    for i = 1, n do
        t[i] = i / (n + 1) * gDialogHeight
    end
    return t
end

function CustomCreator(x)
end

-- The results of a call RunProtected made, or its error raised again.
local function Results(ok, ...)
    if not ok then
        error((...), 0)
    end
    return ...
end

-- A file runs as a call of its own: one stopped for its time ends there, and the stop goes on
-- as an ordinary error, which the code that opened the file can catch to put its windows right.
function ReadFile(file)
    return Results(RunProtected(nil, dofile, file))
end

-- Modal windows.

gClosedWindows = {}

-- A close remembered while another dialog was awaited ends the wait before any further
-- message is awaited.
function WaitForCloseMessage(id)
    while true do
        if gClosedWindows[id] then
            gClosedWindows[id] = nil
            return
        end
        local m = WaitForMessage()
        if m ~= nil then
            gLastMessage = m
            if m.type == kModalClosed then
                if m.name == id then
                    return
                end
                gClosedWindows[m.name] = true
            end
        end
        if gClosedWindows[id] then
            gClosedWindows[id] = nil
            return
        end
    end
end

-- The value a dialog left, taken: read raw, as a dialog that leaves none leaves it nil.
local function TakeReturnValue()
    local result = rawget(_G, "gReturnValue")
    gReturnValue = nil
    return result
end

-- Runs the file of the dialog just pushed. A file that fails closes that dialog again before
-- its error goes on: a menu that retries a broken dialog must not pile up empty windows.
local function ReadDialogFile(id, file)
    local ok, err = pcall(ReadFile, file)
    if not ok then
        DoPopModal(id)
        error(err, 0)
    end
end

function DoModal(file)
    local id = PushModal(file)
    ReadDialogFile(id, file)
    DoFitToChildren()
    WaitForCloseMessage(id)
    return TakeReturnValue()
end

function DisplayDialog(t)
    local file = t[1]
    if not file or file == "" then
        DebugOut("DisplayDialog called with empty script; aborting")
        return
    end
    local id = PushModal(file)
    gDialogTable = t
    ReadDialogFile(id, file)
    WaitForCloseMessage(id)
    return TakeReturnValue()
end

function DoMainWindow(file)
    local id = PushModal(file)
    local depth = GetWindowDepth()
    ReadDialogFile(id, file)
    DoFitToChildren()
    repeat
        gLastMessage = WaitForMessage()
    until GetWindowDepth() < depth
end

function SwapToModal(file)
    ClearModalChildren()
    ReadFile(file)
    DoFitToChildren()
end

function ModalReturn(v)
    gReturnValue = v
end

function CloseWindow(v)
    PostMessage(CreateCloseMessage())
    if v then
        ModalReturn(v)
    end
end

function PopModal(x)
    DoPopModal(x)
end

-- Messages and the command loop.

gCommandQueue = {}
gMessageQueue = {}

-- Queued commands and injected functions each run as a call of their own: a failing button
-- action is logged, one stopped for its time ends there, and the message loop goes on.
local function RunCommand(fn)
    local ok, result = RunProtected(_ALERT, fn)
    if ok then
        return result
    end
    return nil
end

-- A loop, not a call of itself: each tail call would add a level to the waiting stack, which
-- every check of where the script waits walks, so a long game's waits would grow slower with
-- every command and call the loop has run.
function WaitForMessage(timeout, skipQueue)
    while true do
        if not skipQueue and #gMessageQueue > 0 then
            message = gMessageQueue[#gMessageQueue]
            table.remove(gMessageQueue)
            return message
        end
        local msg, fn = HandleGetMessage(timeout)
        if fn then
            gYieldResult = RunCommand(fn)
        elseif #gCommandQueue > 0 then
            local command = table.remove(gCommandQueue)
            gYieldResult = RunCommand(command)
            if msg ~= nil then
                table.insert(gMessageQueue, msg)
            end
        else
            return msg
        end
    end
end

function FlushMessages()
    while HandleGetMessage(1) do
    end
    gCommandQueue = {}
    gMessageQueue = {}
end

function Yield(...)
    return coroutine.yield(...)
end

function Pause(ms, interruptible)
    interruptible = interruptible or false
    local finish = GetTimer() + ms
    while GetTimer() < finish do
        local m = WaitForMessage(finish - GetTimer(), true)
        if m ~= nil then
            if interruptible and m.type == kPressAnyKey then
                return
            end
            table.insert(gMessageQueue, m)
        end
    end
end

-- Flash movies: the native calls run outside the coroutine, through gDeferredCommand.

-- Leaves the command for the window script, which runs it when the coroutine yields and
-- resumes it with the result. Outside a coroutine nothing would run it: an error, before the
-- command is left where a later yield would find it.
local function RunOutside(command)
    if not coroutine.running() then
        error("movies are driven only from the script's coroutine", 3)
    end
    gDeferredCommand = command
    return Yield()
end

function StartMovie(movie, translate, allowInput)
    DebugOut("StartMovie: Movie:" .. tostring(movie) .. " Translate:" .. tostring(translate) ..
             "  AllowInput:" .. tostring(allowInput))
    local r = RunOutside(function() return _StartMovie(movie, translate, allowInput) end)
    DebugOut("StartMovie xResult = " .. tostring(r))
    return r
end

function IsMoviePlaying()
    return RunOutside(function() return _IsMoviePlaying() end)
end

function SetMovieVariable(name, value)
    return RunOutside(function() return _SetMovieVariable(name, value) end)
end

function GetMovieVariable(name, default)
    return RunOutside(function() return _GetMovieVariable(name, default) end)
end

function DisplaySplash(movie, image, timeout)
    local id = PushModal("DisplaySplash")
    local translate = GetTag({}, "translate") or false
    local allowInput = GetTag({}, "allowInput") or false
    local playing = StartMovie(movie, translate, allowInput)
    inMovie = playing
    local finish = GetTimer() + timeout
    local disableAbort = GetTag({}, "disableAbort") or false
    if not playing then
        local overlay = GetTag({}, "splashoverlay") or Group({})
        if not image then
            return
        end
        MakeDialog({ Bitmap { name = "splashimage", image = image, autoscale = true, overlay } })
        UpdateWindow()
        Pause(50)
        UpdateWindow()
        Pause(50)
    end
    if playing or ImageLoaded("splashimage") then
        while true do
            local m = WaitForMessage(1)
            if not playing and GetTimer() > finish then
                DebugOut("timeout!")
                break
            end
            if m ~= nil then
                if m.type == kCloseWindow then
                    DebugOut("message == kCloseWindow")
                    break
                elseif m.type == kModalClosed then
                    if m.name == id then
                        DebugOut("message == kModalClosed")
                        break
                    end
                    gClosedWindows[m.name] = true
                elseif m.type == kPressAnyKey and not disableAbort then
                    break
                end
            end
            if playing and not IsMoviePlaying() then
                break
            end
        end
    end
    if playing then
        StopMovie()
    end
    PopModal(id)
end

-- Texts, images and keys.

local function AsText(a)
    if not a then
        return ""
    end
    return tostring(a)
end

function GetString(key, a1, a2, a3, a4, a5)
    return _GetString(key, AsText(a1), AsText(a2), AsText(a3), AsText(a4), AsText(a5))
end

function SetBitmap(name, image, scale)
    if scale == nil then
        scale = 1
    end
    _SetBitmap(name, image, scale)
end

function SetState(name, value)
    if value == true then
        value = 1
    elseif value == false then
        value = 0
    end
    _SetState(tostring(name), tostring(value))
end

function RegisterHotkey(key, button)
    if key and button then
        _RegisterHotkey(key, button)
    end
end

function GetClosure(f, ...)
    local t = { ... }
    return function() return f(toparams(t)) end
end

-- Asset lists.

function Load(list, tbl)
    _Load(list, tbl or "")
end

function Unload(list, tbl)
    _Unload(list, tbl or "")
end

local pendingUnloads = {}

function DelayedUnload(list, tbl)
    table.insert(pendingUnloads, { list, tbl })
end

function Flush()
    for _, entry in ipairs(pendingUnloads) do
        Unload(entry[1], entry[2])
    end
    pendingUnloads = {}
end

-- Key-framed animation scripts.

function Gosub(timeline, frame)
    table.insert(thisAnim.stack, thisAnim.current)
    thisAnim.switchtotimeline = timeline
    if frame then
        thisAnim.jumpto = frame
    end
end

function Returnsub()
    local top = thisAnim.stack[#thisAnim.stack]
    if top == nil then
        _ALERT("Error! Animation stack empty, but Returnsub() was called!")
        return
    end
    table.remove(thisAnim.stack)
    thisAnim.switchtotimeline = top.a
    thisAnim.jumpto = top.kf + 1
end

function GotoFrame(frame)
    thisAnim.jumpto = frame
end

function GotoTimeline(timeline, frame)
    thisAnim.timeline = timeline
    if frame then
        thisAnim.jumpto = frame
    end
end

kTimePause = -1
kTimeDefault = -2
gAnimData = {}

-- Stubs for services this game does not have.

function FB_SetState() end
function FB_GetScreenWidth() return 0 end
function FB_GetScreenHeight() return 0 end
function FB_GetTopModalWindow() return "" end
function IsModalWindowOpen() return false end
function GetModalWindowTime() return 0 end
function Facebook_PostNewsStream() end
function Facebook_PostPhoto() end
function Facebook_FriendList() end
function FBPauseAudio() end
function Facebook_TriggerMedalPopup() end
function Facebook_StartLogin() end
function Facebook_UpdateLogin() end
function Facebook_StopLogin() end
function Facebook_StartLogout() end
function Facebook_UpdateLogout() end
function Facebook_StopLogout() end
function Facebook_IsLoggedIn() end
function Facebook_IsVersionTwo() return false end
function Facebook_SaveCurrentUser() end
function Facebook_LogoutCurrentUser() end
function Facebook_RemoveRequest() end
function SetGlobalIntPreference() end
function GetGlobalIntPreference() return 0 end
function CommitQueuedSaves() end
