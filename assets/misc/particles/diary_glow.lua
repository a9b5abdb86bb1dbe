-- The diary button's attention glow: warm sparks rising over the book ("dLocus", lent by the
-- particle entity) while gActive is on, each living 0.8 seconds; off, the last ones die out.
pAge = Allocate(1)
pVelocity = Allocate(2)
SetNumParticles(96)
pPosition:Init(dLocus + fRange(Vec2(-60, -20), Vec2(60, 20)))
pVelocity:Init(fRange(Vec2(-0.02, -0.08), Vec2(0.02, -0.03)))
pScale:Init(fRange(2, 6))
pAge:Anim(pAge + fAge())
pPosition:Anim(pPosition + fTimeScale(pVelocity))
Anim(fExpire(fGreater(pAge, 800)))

function Update(elapsed)
  if gActive then
    CreateParticles(2)
  end
end
