// One direction of a separable Gaussian blur: nine taps along `direction`, one texel apart.
#version 120

uniform sampler2D sourceMap;
// (1 / width, 1 / height, width, height) of the source.
uniform vec4 texelSize;
// (1, 0) blurs across, (0, 1) down.
uniform vec2 direction;

varying vec2 vUv;

void main()
{
    // Binomial weights of 9 taps (sigma about 1.4), summing to 1.
    float weights[5];
    weights[0] = 0.2734375;
    weights[1] = 0.21875;
    weights[2] = 0.109375;
    weights[3] = 0.03125;
    weights[4] = 0.00390625;
    vec2 step = direction * texelSize.xy;
    vec4 sum = texture2D(sourceMap, vUv) * weights[0];
    for (int i = 1; i < 5; ++i) {
        sum += texture2D(sourceMap, vUv + step * float(i)) * weights[i];
        sum += texture2D(sourceMap, vUv - step * float(i)) * weights[i];
    }
    gl_FragColor = sum;
}
