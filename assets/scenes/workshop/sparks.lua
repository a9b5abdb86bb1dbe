-- Sparks rising from the grinder while it runs (the scene switches it with the dial): a few
-- every frame at the object's position ("dLocus", lent by the particle entity), drifting up
-- and to either side, each living 0.8 seconds. With gActive off no new ones are made and the
-- last ones die out.
pAge = Allocate(1)
pVelocity = Allocate(2)
SetNumParticles(96)
pPosition:Init(dLocus + fRange(Vec2(-6, -2), Vec2(6, 2)))
pVelocity:Init(fRange(Vec2(-0.08, -0.25), Vec2(0.08, -0.12)))
pScale:Init(fRange(3, 6))
pAge:Anim(pAge + fAge())
pPosition:Anim(pPosition + fTimeScale(pVelocity))
Anim(fExpire(fGreater(pAge, 800)))

function Update(elapsed)
  if gActive then
    CreateParticles(2)
  end
end
