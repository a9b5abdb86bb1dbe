-- The particle script library every new particle script state runs first: the vocabulary that
-- turns Lua arithmetic on members and values into expression trees, the member methods that
-- compile them, constructors, blend-mode constants and spawning helpers. The natives it builds
-- on (CompileParam, Allocate, ...) are registered before it runs; the members' metatable comes
-- as its argument. Both metatables stay out of the globals and answer getmetatable with false,
-- so no effect script can change them (a "__gc" there would run script code as a finalizer).
local ParticleMemberMT = ...
kBlendNormal = 0
kBlendOpaque = 1
kBlendAdditiveAlpha = 2
kBlendSubtractive = 3
kBlendMultiplicative = 4
kBlendMode = "blendmode"

local ValueMT = { __metatable = false }

function CreateValue(cmd, params)
  return setmetatable({ cmd = cmd, params = params }, ValueMT)
end

local function Binary(cmd)
  return function(a, b) return CreateValue(cmd, { a, b }) end
end

local function Install(mt)
  mt.__lt = Binary("lt")
  mt.__le = Binary("le")
  mt.__add = Binary("add")
  mt.__sub = Binary("sub")
  mt.__mul = Binary("mul")
  mt.__div = Binary("div")
  -- Lua 5.1 passes the operand twice; the node takes it once.
  mt.__unm = function(a) return CreateValue("unm", { a }) end
end

Install(ValueMT)
ValueMT.__index = function(object, key)
  if type(key) == "number" then
    return CreateValue("vindex", { object, key })
  end
  return ValueMT[key]
end

Install(ParticleMemberMT)
ParticleMemberMT.__index = function(member, key)
  if type(key) == "number" then
    local base = GetParticleMemberParts(member)
    return CreateValue("index", { base, key })
  end
  return ParticleMemberMT[key]
end

function fGreater(a, b) return fLess(b, a) end
function fGreaterEqual(a, b) return fLessEqual(b, a) end

function CompileParameters(params)
  local sizes = {}
  table.foreachi(params, function(i, value) sizes[i] = CompileParam(value) end)
  return sizes
end

function Init(expression)
  CompileParameters({ expression })
  AccumulateInitStream()
end

function Anim(expression)
  CompileParameters({ expression })
  AccumulateAnimStream()
end

ParticleMemberMT.Init = function(member, expression)
  local base, size = GetParticleMemberParts(member)
  CompileParameters({ CreateValue("assign", { expression, base, size }) })
  AccumulateInitStream()
end

ParticleMemberMT.Anim = function(member, expression)
  local base, size = GetParticleMemberParts(member)
  CompileParameters({ CreateValue("assign", { expression, base, size }) })
  AccumulateAnimStream()
end

function Spawn(n)
  CreateParticles(n)
  Create()
end

function Value(x) return setmetatable({ x }, ValueMT) end
function Vec2(x, y) return setmetatable({ x, y }, ValueMT) end
function Vec3(x, y, z) return setmetatable({ x, y, z }, ValueMT) end
function Color(r, g, b, a) return setmetatable({ r, g, b, a }, ValueMT) end

function SetBlendMode(mode) SetRendererOption1("blendmode", mode) end

-- Rate particles per second over uneven steps, the remainder carried between calls. A rate
-- that is not positive spawns nothing and starts the count afresh.
function NewParticleGenerator()
  local accumulator = 0
  ParticlesPerSecond = function(rate, elapsed)
    if not (rate > 0) then
      accumulator = 0
      return 0
    end
    accumulator = accumulator + elapsed
    local n = math.floor(accumulator / 1000 * rate)
    accumulator = accumulator - math.floor(n * 1000 / rate)
    return n
  end
  return ParticlesPerSecond
end

function NewTimeout(time)
  local remaining = time
  return function(elapsed)
    if remaining < 0 then return true end
    remaining = remaining - elapsed
    return false
  end
end

function SetTexture(name) _SetTexture(name) end

function RequireVelocity()
  if not pVelocity then pVelocity = Allocate(2) end
end

function SetUpGravity(g)
  RequireVelocity()
  pVelocity:Anim(pVelocity + fTimeScale(Vec2(0, g)))
end

function Update() end

function GUI_Slider(x) return x end
function GUI_Texture(x) return x end
function GUI_Select(x) return x end
function GUI_PickTexture(x) return x end
function GUI_Graph(x) return x end
function GUI_ColorPick(r, g, b, a) return r, g, b, a end
