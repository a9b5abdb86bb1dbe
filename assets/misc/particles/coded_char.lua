-- The coded message's spark: while a symbol is selected it flies from the selected cell to each
-- cell of the symbol in turn, leaving a short glittering wake ("dLocus" is where it is now).
pAge = Allocate(1)
pVelocity = Allocate(2)
SetNumParticles(64)
pPosition:Init(dLocus + fRange(Vec2(-3, -3), Vec2(3, 3)))
pVelocity:Init(fRange(Vec2(-0.03, -0.03), Vec2(0.03, 0.03)))
pScale:Init(fRange(2, 4))
pAge:Anim(pAge + fAge())
pPosition:Anim(pPosition + fTimeScale(pVelocity))
Anim(fExpire(fGreater(pAge, 400)))

function Update(elapsed)
  if gActive then
    CreateParticles(2)
  end
end
