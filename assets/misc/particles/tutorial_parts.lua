-- The tutorial hint's sparkle: a slow ring of glints at the point the hint is about
-- ("dLocus", lent by the particle entity), each rising a little and living a second. With
-- gActive off no new ones are made and the last ones die out.
pAge = Allocate(1)
pVelocity = Allocate(2)
SetNumParticles(64)
pPosition:Init(dLocus + fRange(Vec2(-24, -24), Vec2(24, 24)))
pVelocity:Init(fRange(Vec2(-0.02, -0.06), Vec2(0.02, -0.02)))
pScale:Init(fRange(2, 5))
pAge:Anim(pAge + fAge())
pPosition:Anim(pPosition + fTimeScale(pVelocity))
Anim(fExpire(fGreater(pAge, 1000)))

function Update(elapsed)
  if gActive then
    CreateParticles(1)
  end
end
