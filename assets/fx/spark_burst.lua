-- A burst of white sparks where the effect is drawn: 32 at once when it starts, spread a few
-- pixels around the point, each living half a second.
pAge = Allocate(1)
SetNumParticles(32)
pPosition:Init(fRange(Vec2(-3, -3), Vec2(3, 3)))
pScale:Init(6)
pAge:Anim(pAge + fAge())
Anim(fExpire(fGreater(pAge, 500)))

local started = false
function Update(elapsed)
  if not started then
    started = true
    CreateParticles(32)
  end
end
