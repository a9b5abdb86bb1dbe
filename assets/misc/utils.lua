-- Helpers the game's code calls into.
--
-- save_tools.save_table writes the global table named by save_tools.tablename as Lua text that,
-- run, makes that global again; with save_tools.wrapper = "string" the text is left in the
-- global named by save_tools.filename. What it writes reads back equal: strings quoted with
-- every byte kept, numbers with all their digits (the infinities and not-a-number in forms
-- the reader accepts), booleans, nested tables, any key of those kinds (index 0 and other
-- numbers, strings of any bytes). Functions and other values have no text and are left out.
-- A table that contains itself, or nests deeper than the reader copies, is refused with an
-- error, so no text is left for it.

save_tools = save_tools or {}

local format = string.format
local concat = table.concat
local match = string.match

-- The reader copies tables this deep and no deeper.
local max_depth = 64

local keywords = {}
for word in string.gmatch("and break do else elseif end false for function if in local nil " ..
                          "not or repeat return then true until while", "%a+") do
    keywords[word] = true
end

local function number_text(x)
    if x ~= x then
        return "0/0"
    elseif x == 1 / 0 then
        return "1e999"
    elseif x == -1 / 0 then
        return "-1e999"
    end
    return format("%.17g", x)
end

local function scalar_text(value)
    local kind = type(value)
    if kind == "string" then
        return format("%q", value)
    elseif kind == "number" then
        return number_text(value)
    elseif kind == "boolean" then
        return value and "true" or "false"
    end
    return nil
end

-- Appends the parts of the table's text to out; on_path holds the tables being written.
local function write_table(out, t, on_path, depth, name)
    if on_path[t] then
        error("save_table: the table " .. name .. " contains itself", 0)
    end
    if depth > max_depth then
        error("save_table: the table " .. name .. " nests deeper than " .. max_depth, 0)
    end
    on_path[t] = true
    out[#out + 1] = "{"
    for key, value in pairs(t) do
        local key_text = scalar_text(key)
        if key_text ~= nil then
            if type(value) == "table" then
                out[#out + 1] = "[" .. key_text .. "]="
                write_table(out, value, on_path, depth + 1, name)
                out[#out + 1] = ","
            else
                local value_text = scalar_text(value)
                if value_text ~= nil then
                    out[#out + 1] = "[" .. key_text .. "]=" .. value_text .. ","
                end
            end
        end
    end
    out[#out + 1] = "}"
    on_path[t] = nil
end

function save_tools.save_table()
    local name = save_tools.tablename
    if type(name) ~= "string" or not match(name, "^[%a_][%w_]*$") or keywords[name] then
        error("save_table: " .. tostring(name) .. " cannot name a global in a saved text", 0)
    end
    local t = rawget(_G, name)
    if type(t) ~= "table" then
        error("save_table: there is no table " .. name, 0)
    end
    local out = { name, "=" }
    write_table(out, t, {}, 1, name)
    out[#out + 1] = "\n"
    local text = concat(out)
    if save_tools.wrapper == "string" then
        rawset(_G, save_tools.filename, text)
    else
        error("save_table: no such wrapper " .. tostring(save_tools.wrapper), 0)
    end
end
