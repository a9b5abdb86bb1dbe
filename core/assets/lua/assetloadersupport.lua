-- Runs beside every asset list. A list is a table of masks (a name prefix, usually a folder,
-- with an optional trailing "*" and an optional leading "-" to leave the files out), nested
-- tables and functions such as those AsAtlas makes. The loader gives us GetNextFile,
-- _AddFiles, SetFlags, Start, _StartAtlas and _EndAtlas; we give lists Add, AddTree, Exclude,
-- ExcludeTree, AsAtlas and Load. Scratch values live in the globals `file` and `exclude`.

function DoAddFiles(mask, exclude, subfolders)
    file = ""
    repeat
        file = GetNextFile(mask, file, subfolders)
        if file ~= "" then
            _AddFiles(file, exclude, false)
        end
    until file == ""
end

function CleanFiles(mask)
    if string.sub(mask, -1) == "*" then
        return string.sub(mask, 1, -2)
    end
    return mask
end

function Add(mask)
    DoAddFiles(CleanFiles(mask), false, false)
end

function AddTree(mask)
    DoAddFiles(CleanFiles(mask), false, true)
end

function Exclude(mask)
    DoAddFiles(CleanFiles(mask), true, false)
end

function ExcludeTree(mask)
    DoAddFiles(CleanFiles(mask), true, true)
end

function AsAtlas(t)
    return function()
        _StartAtlas(t.name or "")
        Load(t)
        _EndAtlas()
    end
end

function HandleMask(mask)
    exclude = false
    if string.sub(mask, 1, 1) == "-" then
        mask = string.sub(mask, 2)
        exclude = true
    end
    if string.sub(mask, -1) == "*" then
        mask = string.sub(mask, 1, -2)
    end
    DoAddFiles(mask, exclude, true)
end

function Load(t)
    for _, entry in ipairs(t) do
        if type(entry) == "table" then
            Load(entry)
        elseif type(entry) == "function" then
            entry()
        else
            HandleMask(entry)
        end
    end
end
