// Friction materials of brake blocks and discs. Each kind gives the friction
// coefficient for the force on one block N (kN) at the speed V (km/h).
#pragma once

#include <memory>

class TFricMat
{
public:
    virtual ~TFricMat() = default;
    virtual double FrictionCoefficient(double N, double V) const = 0;
};

// cast-iron block P10, the material of every code without a kind of its own
class TP10 : public TFricMat
{
public:
    double FrictionCoefficient(double N, double V) const override;
};

// code 1
class TP10Bgu : public TFricMat
{
public:
    double FrictionCoefficient(double N, double V) const override;
};

// code 2
class TP10Bg : public TFricMat
{
public:
    double FrictionCoefficient(double N, double V) const override;
};

// code 9: a disc whose coefficient follows the block force only
class TDisk1 : public TFricMat
{
public:
    double FrictionCoefficient(double N, double V) const override;
};

// code 10
class TDisk2 : public TFricMat
{
public:
    double FrictionCoefficient(double N, double V) const override;
};

// code 11: composition block
class TFR513 : public TFricMat
{
public:
    double FrictionCoefficient(double N, double V) const override;
};

// code 12
class TCosid : public TFricMat
{
public:
    double FrictionCoefficient(double N, double V) const override;
};

// code 15
class TP10yBg : public TFricMat
{
public:
    double FrictionCoefficient(double N, double V) const override;
};

// code 16
class TP10yBgu : public TFricMat
{
public:
    double FrictionCoefficient(double N, double V) const override;
};

// code 17
class TFR510 : public TFricMat
{
public:
    double FrictionCoefficient(double N, double V) const override;
};

// The material of a vehicle's brake material code. Bit 7 (128) of the code
// marks a magnetic rail brake and is not part of the material.
std::shared_ptr<TFricMat> CreateFrictionMaterial(int code);
